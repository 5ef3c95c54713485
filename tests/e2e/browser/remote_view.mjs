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

import fs from "node:fs";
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

async function form(pathName, fields, cookie) {
  const headers = { "content-type": "application/x-www-form-urlencoded" };
  if (cookie) headers.cookie = cookie;
  return fetch(new URL(pathName, url), { method: "POST", body: new URLSearchParams(fields), headers, redirect: "manual" });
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

  // Logging out ends the session everywhere.
  await Promise.all([page.waitForURL(url), page.click("header button")]);
  await page.locator("input[name=password]").waitFor({ timeout: 5000 });
  check((await fetch(new URL("/api/status", url), { headers: { cookie } })).status === 401, "after logout the session's cookie gets 401");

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
