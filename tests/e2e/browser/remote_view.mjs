// The remote view in a real browser: headless chromium, driven by
// playwright-core, against a running panel and dryer-sim. The C++ test that
// starts them passes everything in the environment and reads the exit status:
// 0 when every check held. Progress and failures go to standard error.
//
//   HALCYR_URL            the view, "http://127.0.0.1:PORT/"
//   HALCYR_PASSWORD       the password set with --set-web-password
//   HALCYR_SIM_SOCKET     dryer-sim's control socket
//   HALCYR_PANEL_SOCKET   the panel's automation socket
//   HALCYR_CHROMIUM       the browser to drive (Debian's /usr/bin/chromium)
//   HALCYR_SHOTS          folder for the screenshots
//   HALCYR_MODE           "full" (default) or "https" (the HTTPS checks only)
//   HALCYR_DRYER          the panel's program, to set the password again
//   HALCYR_ROOT           the panel's root

import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import path from "node:path";
import { chromium } from "playwright-core";

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
}

const url = setting("HALCYR_URL");
const password = setting("HALCYR_PASSWORD");
const shots = setting("HALCYR_SHOTS");
const mode = process.env.HALCYR_MODE || "full";

const log = (...args) => console.error(new Date().toISOString().slice(11, 23), ...args);

function check(condition, what) {
  if (!condition) throw new Error("failed: " + what);
  log("ok:", what);
}

// One command a line, one reply line each: dryer-sim's control socket and
// the panel's automation socket speak the same way.
class LineClient {
  constructor(socketPath) {
    this.socket = net.createConnection(socketPath);
    this.buffer = "";
    this.waiting = [];
    this.socket.setEncoding("utf8");
    this.socket.on("data", (chunk) => {
      this.buffer += chunk;
      let at;
      while ((at = this.buffer.indexOf("\n")) >= 0) {
        const line = this.buffer.slice(0, at);
        this.buffer = this.buffer.slice(at + 1);
        const next = this.waiting.shift();
        if (next) next(line);
      }
    });
    this.ready = new Promise((resolve, reject) => {
      this.socket.once("connect", resolve);
      this.socket.once("error", reject);
    });
  }
  async command(line) {
    await this.ready;
    const reply = new Promise((resolve) => this.waiting.push(resolve));
    this.socket.write(line + "\n");
    const answer = await reply;
    if (!answer.startsWith("ok")) throw new Error(`"${line}" answered "${answer}"`);
    return answer;
  }
  close() { this.socket.end(); }
}

async function until(what, condition, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > end) throw new Error(`failed: ${what} within ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function logIn(page) {
  await page.goto(url);
  check(await page.locator("input[name=password]").isVisible(), "without a session the page is the login form");
  await page.fill("input[name=password]", password);
  await Promise.all([page.waitForURL(url), page.click("button[type=submit]")]);
  await page.locator("#moisture-out").filter({ hasText: "%" }).waitFor({ timeout: 10000 });
}

async function waitForScreenPicture(page) {
  await until("the screen picture", () => page.evaluate(() => document.getElementById("screen").naturalWidth === 640), 15000);
}

// A form posted as the view's own page posts it (a browser sends the Origin).
async function form(pathName, fields, cookie, origin = new URL(url).origin) {
  const headers = { "content-type": "application/x-www-form-urlencoded" };
  if (cookie) headers.cookie = cookie;
  if (origin) headers.origin = origin;
  return fetch(new URL(pathName, url), { method: "POST", body: new URLSearchParams(fields), headers, redirect: "manual" });
}

// A request with a Host of our choosing (fetch sets its own); its status and body.
function withHost(method, pathName, host, headers = {}, body = "") {
  return new Promise((resolve, reject) => {
    const target = new URL(pathName, url);
    const request = http.request(
      { method, hostname: target.hostname, port: target.port, path: target.pathname, headers: { host, ...headers } },
      (response) => {
        let text = "";
        response.setEncoding("utf8");
        response.on("data", (chunk) => { text += chunk; });
        response.on("end", () => resolve({ status: response.statusCode, body: text }));
      });
    request.on("error", reject);
    request.end(body);
  });
}

// A page on another site posts the login form to the view through the
// user's browser; the view's answer.
async function crossSiteLogin(browser) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.route("http://attacker.example/**", (route) => route.fulfill({
    contentType: "text/html",
    body: `<form method="post" action="${new URL("/login", url)}"><input name="password" value="${password}"></form>`,
  }));
  await page.goto("http://attacker.example/");
  const [answer] = await Promise.all([
    page.waitForResponse((r) => r.url() === new URL("/login", url).href),
    page.evaluate(() => document.forms[0].submit()),
  ]);
  const status = answer.status();
  await context.close();
  return status;
}

// At 360 px the journal's columns fit its card, nothing to scroll sideways,
// even with its widest entries: days past, the longest names, values of
// several bytes, a lost link.
async function journalAt360(phone) {
  const page = await phone.newPage();
  const entry = (parameter, before, requested, outcome, more = {}) => ({
    id: 1, parameter_id: 1, parameter, before, requested, requested_at: "2024-10-03 22:15:03", first_sent_at: "2024-10-03 22:15:04",
    confirmed_at: null, link_lost_at: null, ended_at: null, outcome, ...more,
  });
  const entries = [
    entry("lo_heat_dry_timer_setpoint", "2:05", "12:30", "confirmed", { confirmed_at: "2024-10-03 22:15:05" }),
    entry("knob_block_screen", "01 02 03 04", "05 06 07 08", "unconfirmed", { link_lost_at: "2024-10-03 22:15:09" }),
    entry("bracketed_speed_limits_0", "65535", "65534", "superseded", { ended_at: "2024-10-03 22:16:00" }),
    entry("user_settings", "0x80", "0x82", "sent"),
    entry("plenum_1_setpoint", "-40", "-39", "pending", { link_lost_at: "2024-10-03 22:15:09" }),
  ];
  await page.route("**/api/journal*", (route) => route.fulfill({ contentType: "application/json", body: JSON.stringify({ entries }) }));
  await page.goto(url);
  await page.locator("#journal tr[data-parameter=knob_block_screen]").waitFor({ timeout: 5000 });
  const fit = await page.evaluate(() => {
    const box = document.querySelector("#journal").parentElement;
    return { scroll: box.scrollWidth, width: box.clientWidth };
  });
  await page.locator("#journal").screenshot({ path: path.join(shots, "remote-phone-journal.png") });
  log("phone journal screenshot:", path.join(shots, "remote-phone-journal.png"));
  check(fit.scroll <= fit.width, `the journal's widest entries fit at 360 px (${fit.scroll} px in ${fit.width} px)`);
  await page.close();
}

async function full(browser) {
  const sim = new LineClient(setting("HALCYR_SIM_SOCKET"));
  const panel = new LineClient(setting("HALCYR_PANEL_SOCKET"));
  const windowVisible = async (name) => (await panel.command("windows")).includes(name + " ");

  const phone = await browser.newContext({ viewport: { width: 360, height: 740 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const page = await phone.newPage();
  await logIn(page);
  const cookies = await phone.cookies();
  const session = cookies.find((c) => c.name === "halcyr_session");

  // Before the first change there is no journal yet: its download is empty.
  const empty = await fetch(new URL("/download/journal.csv", url), { headers: { cookie: `halcyr_session=${session.value}` } });
  const emptyText = await empty.text();
  check(empty.status === 200 && emptyText.trim() === "date,time,parameter_id,parameter,before,requested,before_bytes,requested_bytes,first_sent_at,confirmed_at,link_lost_at,ended_at,outcome",
    `before the first change the journal downloads as its header only (${empty.status}: "${emptyText.trim()}")`);
  check(session && session.httpOnly && session.sameSite === "Strict" && !session.secure, "the session cookie is HttpOnly and SameSite=Strict");
  await page.evaluate(() => { window.halcyrNotReloaded = true; });

  // The simulator changes the discharge moisture; the page follows without a reload.
  await sim.command("set discharge_moisture 171");
  await page.locator("#moisture-out").filter({ hasText: "17.1%" }).waitFor({ timeout: 5000 });
  check(true, "the outgoing moisture changed by the simulator shows on the page");

  // A setpoint typed on the panel: TEMPS, plenum 1, 1 9 0, ACCEPT, EXIT.
  await panel.command("click 0x8802");
  await until("the temperature selection", () => windowVisible("TEMP_SELECT_WINDOW"), 5000);
  await panel.command("click 34853");
  await until("the temperature editor", () => windowVisible("TEMPERATURE_EDITOR_DIALOG"), 5000);
  for (const key of [1003, 1012, 1002, 1013]) await panel.command("click " + key);
  await until("the editor to close", async () => !(await windowVisible("TEMPERATURE_EDITOR_DIALOG")), 5000);
  await panel.command("click 34837");
  const row = page.locator('#journal tr[data-parameter="plenum_1_setpoint"][data-outcome="confirmed"]');
  await row.first().waitFor({ timeout: 10000 });
  const rowText = await row.first().innerText();
  check(/200\s*→\s*190/.test(rowText) && rowText.includes("Confirmed"), `the journal shows the setpoint change confirmed: "${rowText.replace(/\s+/g, " ")}"`);

  // A warning raised in the simulator is on the page within 3 s.
  const raised = Date.now();
  await sim.command("warning 14 5");
  await page.locator("#warning:not([hidden])").filter({ hasText: "REAR DISCHARGE DOOR OPENED" }).waitFor({ timeout: 3000 });
  check(true, `the warning band shows the simulator's warning after ${Date.now() - raised} ms`);
  check(await page.evaluate(() => window.halcyrNotReloaded === true), "the page updated itself without a reload");

  await waitForScreenPicture(page);
  await page.locator("#history td", { hasText: "REAR DISCHARGE DOOR OPENED" }).first().waitFor({ timeout: 10000 });
  await page.screenshot({ path: path.join(shots, "remote-phone.png"), fullPage: true });
  log("phone screenshot:", path.join(shots, "remote-phone.png"));
  await journalAt360(phone);

  const desktop = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const wide = await desktop.newPage();
  await logIn(wide);
  await wide.locator("#warning:not([hidden])").waitFor({ timeout: 5000 });
  await waitForScreenPicture(wide);
  await wide.locator("#journal tr[data-outcome=confirmed]").first().waitFor({ timeout: 10000 });
  await wide.locator("#history td", { hasText: "REAR DISCHARGE DOOR OPENED" }).first().waitFor({ timeout: 10000 });
  await wide.screenshot({ path: path.join(shots, "remote-desktop.png"), fullPage: true });
  log("desktop screenshot:", path.join(shots, "remote-desktop.png"));

  // The rules, from outside the browser.
  const cookie = `halcyr_session=${session.value}`;
  check((await fetch(new URL("/api/status", url))).status === 401, "an unauthenticated request gets 401");
  check((await fetch(new URL("/screen.png", url))).status === 401, "the screen needs a session too");
  const status = await (await fetch(new URL("/api/status", url), { headers: { cookie } })).json();
  check(status.warning && status.warning.code === "0E05" && status.status_bar.text && status.units.temperature, "/api/status carries the warning, the status bar and the units");
  check((await form("/api/status", {}, cookie)).status === 405, "a POST gets 405");
  check((await fetch(new URL("/api/journal", url), { method: "DELETE", headers: { cookie } })).status === 405, "a DELETE gets 405");
  const csv = await (await fetch(new URL("/download/journal.csv", url), { headers: { cookie } })).text();
  check(csv.startsWith("date,time,parameter_id,parameter") && csv.includes(",plenum_1_setpoint,200,190,"), "the journal downloads as halcyr-export writes it");

  const head = await fetch(new URL("/api/status", url), { method: "HEAD", headers: { cookie } });
  check(head.status === 200 && head.headers.get("content-type") === "application/json" && (await head.text()) === "", "HEAD is answered as GET without the body");

  // Only the view's own page may log in or out, and only under the view's
  // own name; what is refused for that never counts as a wrong password.
  check(await crossSiteLogin(browser) === 403, "a login form posted from another site is refused, even with the right password");
  check((await form("/logout", {}, cookie, "http://attacker.example")).status === 403, "a logout posted from another site is refused");
  check((await form("/login", { password: "not-the-password" }, null, null)).status === 403, "a login without Origin or Referer is refused");
  const port = new URL(url).port;
  check((await withHost("GET", "/", `rebound.example:${port}`)).status === 403, "a page reached under a foreign name (DNS rebinding) is refused");
  check((await withHost("GET", "/api/status", `rebound.example:${port}`, { cookie })).status === 403, "even with a session");
  const rebound = await withHost("POST", "/login", `rebound.example:${port}`,
    { origin: `http://rebound.example:${port}`, "content-type": "application/x-www-form-urlencoded" }, `password=${encodeURIComponent(password)}`);
  check(rebound.status === 403, "a login under a foreign name is refused");
  check((await withHost("GET", "/", `localhost:${port}`)).status === 200, "localhost is the view's own name on loopback");
  check((await fetch(new URL("/api/status", url), { headers: { cookie } })).status === 200, "the session outlived the refused logout");

  // Logging out ends the session everywhere.
  await Promise.all([page.waitForURL(url), page.click("header button")]);
  await page.locator("input[name=password]").waitFor({ timeout: 5000 });
  check((await fetch(new URL("/api/status", url), { headers: { cookie } })).status === 401, "after logout the session's cookie gets 401");

  // Setting the password again, even the same one, logs everyone out.
  const again = await form("/login", { password });
  const fresh = (again.headers.get("set-cookie") || "").split(";")[0];
  check(again.status === 303 && (await fetch(new URL("/api/status", url), { headers: { cookie: fresh } })).status === 200, "logged in again");
  execFileSync(setting("HALCYR_DRYER"), ["--set-web-password", "--root", setting("HALCYR_ROOT")], { input: password + "\n", stdio: ["pipe", "ignore", "ignore"] });
  check((await fetch(new URL("/api/status", url), { headers: { cookie: fresh } })).status === 401, "a password set again ends the session");

  // Logins refused for their origin or name are no guesses: a burst of them
  // adds no wait to the wrong passwords that follow.
  const refused = [];
  for (let i = 0; i < 3; ++i) {
    refused.push((await form("/login", { password: "not-the-password" }, null, "http://attacker.example")).status);
    refused.push((await form("/login", { password: "not-the-password" }, null, null)).status);
    refused.push((await withHost("POST", "/login", `rebound.example:${port}`,
      { origin: `http://rebound.example:${port}`, "content-type": "application/x-www-form-urlencoded" }, "password=not-the-password")).status);
  }
  check(refused.every((s) => s === 403), `cross-site and foreign-name logins are refused: ${refused.join(",")}`);

  // Wrong passwords are slowed down, not locked out: each after the third
  // waits longer, and the right one still gets in.
  const answers = [];
  const times = [];
  for (let i = 0; i < 6; ++i) {
    const sent = Date.now();
    answers.push((await form("/login", { password: "not-the-password" })).status);
    times.push(Date.now() - sent);
  }
  check(answers.join(",") === "401,401,401,401,401,401", `wrong passwords answer ${answers.join(",")}`);
  check(times[5] >= 900 && times[5] > times[1], `later wrong passwords wait longer: ${times.join(", ")} ms`);
  // Had the refused ones counted, the first three would wait as long as the
  // sixth (the longest pause, 2 s). The margin is kept small: a loaded
  // machine stretches every password check alike.
  check(times[5] - Math.max(times[0], times[1], times[2]) >= 200, `the first wrong passwords after the refused logins did not wait: ${times.join(", ")} ms`);
  const sent = Date.now();
  check((await form("/login", { password })).status === 303, "the right one still gets in");
  log(`the right password after six wrong ones took ${Date.now() - sent} ms`);

  await sim.command("clear-warning");
  sim.close();
  panel.close();
}

async function https(browser) {
  check(url.startsWith("https://"), "the view is served over HTTPS");
  const context = await browser.newContext({ ignoreHTTPSErrors: true, viewport: { width: 800, height: 900 } });
  const page = await context.newPage();
  await logIn(page);
  const session = (await context.cookies()).find((c) => c.name === "halcyr_session");
  check(session && session.secure && session.httpOnly && session.sameSite === "Strict", "under HTTPS the session cookie is Secure");
  const answer = await page.goto(url);
  check(answer.headers()["strict-transport-security"] === "max-age=31536000", "under HTTPS browsers are told to keep to HTTPS");
  await waitForScreenPicture(page);
}

const browser = await chromium.launch({
  executablePath: setting("HALCYR_CHROMIUM"),
  headless: true,
  // As root (CI containers) chromium runs only without its sandbox.
  args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
});
let failed = false;
try {
  fs.mkdirSync(shots, { recursive: true });
  await (mode === "https" ? https(browser) : full(browser));
} catch (e) {
  failed = true;
  log(e.stack || String(e));
  for (const context of browser.contexts())
    for (const [i, p] of context.pages().entries())
      await p.screenshot({ path: path.join(shots, `failure-${mode}-${i}.png`), fullPage: true }).catch(() => {});
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
