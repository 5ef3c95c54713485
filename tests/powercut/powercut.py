#!/usr/bin/env python3
"""Power-cut check of the panel's stores.

Runs powercut_driver under the trace library, which records every change
under the panel root with its data, then rebuilds the root as a power cut
could have left it at many points of the run, in two models:

  synced   each file holds what its last fsync/fdatasync made durable, and a
           name made, renamed or removed in a folder counts only once that
           folder was synced (folders themselves count from their mkdir);
  written  everything written up to the cut is there;
  torn     as written, and the write the cut falls in reached the disk up
           to the first sector boundary it crosses (only where it crosses one).

Each state must pass: halcyr-export reads every store; every record the
driver saw written before the cut is there (but for those a store drops by
design: the oldest history rows and journal entries beyond the store's
size, short-term files beyond the newest two), and at most the record in
flight besides; a start on the state (the stores' open paths, or the panel
itself for a sample) succeeds, SQLite's integrity_check passes on the
history and the journal, and no journal entry is left pending.
"""
import argparse
import concurrent.futures
import json
import os
import random
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time

# Stores, their export name, and how many of the newest records each keeps
# for sure (None: all of them).
KINDS = {
    "long-term": None,
    "short-term": 144,   # the two newest files: a full one at least
    "graph": 8640,
    "history": 40,       # the driver's history keeps 40 rows
    "journal": 60,       # and its journal 60 entries
}


def read_trace(path):
    events = []
    with open(path, "rb") as f:
        data = f.read()
    at = 0

    def u8():
        nonlocal at
        v = data[at]
        at += 1
        return v

    def u64():
        nonlocal at
        v = struct.unpack_from("<Q", data, at)[0]
        at += 8
        return v

    def blob():
        nonlocal at
        n = struct.unpack_from("<I", data, at)[0]
        at += 4
        v = data[at:at + n]
        at += n
        return v

    def text():
        return blob().decode("utf-8", "surrogateescape")

    while at < len(data):
        t = chr(u8())
        if t == "O":
            events.append(("O", text(), u64(), u8(), u8()))
        elif t == "W":
            events.append(("W", u64(), u64(), blob()))
        elif t == "T":
            events.append(("T", u64(), u64()))
        elif t == "S":
            events.append(("S", u64(), u8(), text()))
        elif t in "RL":
            events.append((t, text(), text()))
        elif t in "UDM":
            events.append((t, text()))
        else:
            raise ValueError(f"trace: unknown record {t!r} at byte {at - 1}")
    return events


def parent(path):
    return path.rsplit("/", 1)[0] if "/" in path else ""


class Files:
    """The files under the root as written, and as made durable."""

    def __init__(self):
        self.content = {}        # file id -> bytearray, as written
        self.durable = {}        # file id -> bytes, as last synced
        self.names = {}          # path -> file id, as written
        self.durable_names = {}  # path -> file id, as the folders were last synced
        self.folders = set()
        self.inodes = {}         # inode -> file id
        self.next_id = 0
        self.begun = {}          # kind -> seq of the write in flight
        self.done = {}           # kind -> seqs written

    def file(self, ino):
        if ino not in self.inodes:
            self.inodes[ino] = self.next_id
            self.content[self.next_id] = bytearray()
            self.next_id += 1
        return self.inodes[ino]

    def apply(self, e):
        t = e[0]
        if t == "O":
            _, path, ino, created, truncated = e
            if created:
                self.inodes.pop(ino, None)
            fid = self.file(ino)
            if created or path not in self.names:
                self.names[path] = fid
            if truncated:
                self.content[fid] = bytearray()
        elif t == "W":
            _, ino, offset, data = e
            c = self.content[self.file(ino)]
            if len(c) < offset:
                c.extend(b"\0" * (offset - len(c)))
            c[offset:offset + len(data)] = data
        elif t == "T":
            _, ino, length = e
            c = self.content[self.file(ino)]
            if len(c) > length:
                del c[length:]
            else:
                c.extend(b"\0" * (length - len(c)))
        elif t == "S":
            _, ino, folder, path = e
            if folder:
                for p in [p for p in self.durable_names if parent(p) == path]:
                    del self.durable_names[p]
                for p, fid in self.names.items():
                    if parent(p) == path:
                        self.durable_names[p] = fid
            else:
                fid = self.file(ino)
                self.durable[fid] = bytes(self.content[fid])
        elif t == "R":
            _, a, b = e
            if a in self.names:
                self.names[b] = self.names.pop(a)
        elif t == "L":
            _, a, b = e
            if a in self.names:
                self.names[b] = self.names[a]
        elif t == "U":
            self.names.pop(e[1], None)
            self.folders.discard(e[1])
        elif t == "D":
            self.folders.add(e[1])
        elif t == "M":
            word, kind, seq = e[1].split(" ")
            if word == "begin":
                self.begun[kind] = int(seq)
            else:
                self.begun.pop(kind, None)
                self.done.setdefault(kind, []).append(int(seq))

    def torn(self, e):
        """The part of write `e` that reaches the disk when the power fails
        within it: up to the first 512-byte sector boundary it crosses; None
        when it lies within one sector (written whole or not at all)."""
        if e[0] != "W":
            return None
        _, ino, offset, data = e
        end = (offset // 512 + 1) * 512
        if offset + len(data) <= end or ino not in self.inodes:
            return None
        return self.inodes[ino], offset, data[:end - offset]

    def build(self, folder, model, torn=None):
        os.makedirs(folder)
        for d in sorted(self.folders):
            os.makedirs(os.path.join(folder, d), exist_ok=True)
        if model == "torn":
            fid, offset, part = torn
            files = {}
            for p, f in self.names.items():
                c = bytearray(self.content[f])
                if f == fid:
                    c.extend(b"\0" * max(0, offset - len(c)))
                    c[offset:offset + len(part)] = part
                files[p] = bytes(c)
        elif model == "written":
            files = {p: bytes(self.content[fid]) for p, fid in self.names.items()}
        else:
            files = {p: self.durable.get(fid, b"") for p, fid in self.durable_names.items()}
        for p, data in files.items():
            target = os.path.join(folder, p)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(data)


def seq_of(kind, row):
    if kind == "history":
        text = row["warning_text"]
        return int(text.rsplit(" ", 1)[1]) if text.startswith("POWER CUT ROW ") and text[-1].isdigit() else None
    if kind == "journal":
        b = bytes.fromhex(row["requested_bytes"].replace(" ", ""))
        return b[0] << 8 | b[1]
    return int(round(float(row["dryer_grain_temp_F"])))


def export(args, kind, root):
    r = subprocess.run([args.export, kind, "--root", root, "--json"], capture_output=True, timeout=30)
    rows = [json.loads(line) for line in r.stdout.decode().splitlines() if line.strip()]
    return r.returncode, rows, r.stderr.decode(errors="replace").strip()


def check_records(kind, rows, done, in_flight, problems, label):
    seqs = [s for s in (seq_of(kind, r) for r in rows) if s is not None and s < 30000]
    allowed = set(done) | ({in_flight} if in_flight is not None else set())
    extra = sorted(set(seqs) - allowed)
    if extra:
        problems.append(f"{label} {kind}: records never written: {extra[:5]}")
    if len(set(seqs)) != len(seqs):
        problems.append(f"{label} {kind}: records twice")
    if kind != "journal" and seqs != sorted(seqs):
        problems.append(f"{label} {kind}: records out of order")
    keep = KINDS[kind]
    must = done if keep is None else done[max(0, len(done) - keep + (1 if in_flight is not None else 0)):]
    lost = sorted(set(must) - set(seqs))
    if lost:
        problems.append(f"{label} {kind}: synced records lost: {lost[:5]}{' ...' if len(lost) > 5 else ''}"
                        f" (in flight {in_flight})")


def integrity(db, problems, label):
    if not os.path.exists(db):
        return
    try:
        con = sqlite3.connect(db)
        result = con.execute("PRAGMA integrity_check").fetchall()
        con.close()
        if result != [("ok",)]:
            problems.append(f"{label} {os.path.basename(db)}: integrity_check: {result[:3]}")
    except sqlite3.Error as e:
        problems.append(f"{label} {os.path.basename(db)}: {e}")


def start_panel(args, root, problems, label):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.pop("LD_PRELOAD", None)
    p = subprocess.Popen([args.panel, "--root", root, "--port", os.path.join(root, "no-link"), "--report-first-paint"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    deadline = time.monotonic() + 20
    painted = False
    while time.monotonic() < deadline:
        line = p.stdout.readline()
        if not line:
            break
        if b"first paint" in line:
            painted = True
            break
    if painted:
        time.sleep(0.3)  # let the start's writes run
        p.send_signal(signal.SIGTERM)
    else:
        p.kill()
    try:
        _, err = p.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        p.kill()
        _, err = p.communicate()
        problems.append(f"{label} panel: did not end after SIGTERM")
    if not painted or p.returncode != 0:
        problems.append(f"{label} panel: no first paint or exit {p.returncode}: {err.decode(errors='replace')[-400:]}")


def check_state(args, label, folder, done, begun, use_panel):
    problems = []
    started = "start" in done
    for kind in KINDS:
        rc, rows, err = export(args, kind, folder)
        if rc != 0:
            # A store is made by its first write (the history by the start).
            if done.get(kind) or (kind == "history" and started):
                problems.append(f"{label} {kind}: halcyr-export failed ({rc}): {err[-300:]}")
            continue
        check_records(kind, rows, done.get(kind, []), begun.get(kind), problems, label)
    if use_panel:
        start_panel(args, folder, problems, label)
        for db in ("ShutdownHistoryDB", "ChangeJournalDB"):
            integrity(os.path.join(folder, "Hard Disk", db), problems, label)
        rc, rows, err = export(args, "journal", folder)
        if rc == 0:
            pending = [r for r in rows if r.get("outcome") == "pending"]
            if pending:
                problems.append(f"{label} journal: {len(pending)} entries left pending after the start")
        elif done.get("journal"):
            problems.append(f"{label} journal after the start: halcyr-export failed ({rc}): {err[-300:]}")
    else:
        # The driver's start checks integrity and pending entries itself.
        r = subprocess.run([args.driver, "start", folder], capture_output=True, timeout=60)
        if r.returncode != 0:
            problems.append(f"{label} start: {r.stderr.decode(errors='replace').strip()[-400:]}")
    if problems or args.keep:
        shutil.copytree(folder, os.path.join(args.work, os.path.basename(folder)), symlinks=True)
    shutil.rmtree(folder, ignore_errors=True)
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--states", type=int, default=200, help="states to check (half cut points, two models each)")
    ap.add_argument("--steps", type=int, default=0, help="seconds the driver runs (default: enough for the states)")
    ap.add_argument("--panel-sample", type=int, default=10, help="states started with the panel itself")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--progress", type=int, default=0, help="a line every N states checked")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--keep", action="store_true", help="keep the states that pass too (failing ones are always kept)")
    ap.add_argument("--trace-library", required=True)
    ap.add_argument("--driver", required=True)
    ap.add_argument("--export", required=True)
    ap.add_argument("--panel", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    # The run and the states live in memory where the machine has a tmpfs:
    # syncs cost nothing there and the trace records them all the same.
    scratch = tempfile.mkdtemp(prefix="powercut-", dir="/dev/shm" if os.access("/dev/shm", os.W_OK) else None)
    try:
        return check(args, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def check(args, scratch):
    root = os.path.join(scratch, "root")
    os.makedirs(root)
    trace = os.path.join(args.work, "trace")
    steps = args.steps or max(120, args.states // 8)
    env = dict(os.environ, LD_PRELOAD=args.trace_library, POWERCUT_ROOT=root, POWERCUT_TRACE=trace)
    r = subprocess.run([args.driver, "run", root, str(steps)], env=env, capture_output=True)
    if r.returncode != 0 or r.stderr:
        print(f"the driver failed ({r.returncode}): {r.stderr.decode(errors='replace')}", file=sys.stderr)
        return 1
    events = read_trace(trace)
    changes = [i for i, e in enumerate(events) if e[0] != "M"]
    if len(changes) < 20 or not any(e[0] == "S" and e[2] for e in events):
        print(f"the trace holds too little ({len(changes)} changes): is the trace library loaded?", file=sys.stderr)
        return 1

    # Cut points: just before a change (what came before it stands), the
    # same point in both models; spread evenly with a random offset.
    rng = random.Random(args.seed)
    wanted = max(1, (args.states + 1) // 2)
    if wanted >= len(changes):
        cuts = [rng.choice(changes) for _ in range(wanted)] if wanted > len(changes) else list(changes)
    else:
        cuts = sorted(rng.sample(changes, wanted))
    cuts = sorted(cuts)
    panel_cuts = set(rng.sample(range(len(cuts)), min(args.panel_sample, len(cuts))))

    files = Files()
    failures = []
    checked = 0
    t0 = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        pending = set()

        def collect(wait_for):
            nonlocal pending, checked
            finished, pending = concurrent.futures.wait(pending, return_when=wait_for)
            for job in finished:
                checked += 1
                problems = job.result()
                failures.extend(problems)
                for line in problems[:3]:
                    print(line, flush=True)
                if args.progress and checked % args.progress == 0:
                    print(f"{checked} states checked, {len(failures)} problems, {time.monotonic() - t0:.0f} s", flush=True)

        at = 0
        for n, cut in enumerate(cuts):
            while at < cut:
                files.apply(events[at])
                at += 1
            done = {k: list(v) for k, v in files.done.items()}
            begun = dict(files.begun)
            torn = files.torn(events[cut])
            for model in ("synced", "written") + (("torn",) if torn else ()):
                folder = os.path.join(scratch, f"state-{n}-{model}")
                shutil.rmtree(folder, ignore_errors=True)
                files.build(folder, model, torn)
                pending.add(pool.submit(check_state, args, f"cut {n} at change {cut} ({model})", folder, done, begun,
                                        n in panel_cuts and model == "synced"))
            while len(pending) >= 4 * args.jobs:
                collect(concurrent.futures.FIRST_COMPLETED)
        collect(concurrent.futures.ALL_COMPLETED)
    failed_states = len({p.split(")")[0] for p in failures})
    print(f"power cut: {checked} states from {len(cuts)} cut points of {len(changes)} changes "
          f"({steps} driver steps), {len(panel_cuts)} started with the panel: "
          f"{failed_states} failed, {time.monotonic() - t0:.1f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
