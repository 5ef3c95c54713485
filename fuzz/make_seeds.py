#!/usr/bin/env python3
"""Writes the seed inputs of the export and log reader fuzz targets into
fuzz/corpus/. The database seeds take their tables from the stores' own
schema texts, so they stay the panel's files when a schema changes.

    fuzz/make_seeds.py
"""
import os
import re
import sqlite3
import struct
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def schema(path, name):
    text = open(os.path.join(ROOT, path), encoding="utf-8").read()
    return re.search(name + r'\s*=\s*R"sql\((.*?)\)sql"', text, re.S).group(1)


def long_term(grain, t_in, m_in, t_out, m_out, speed, bin_no, h, mi, s):
    return struct.pack(">hhHhHHBBBB", grain, t_in, m_in, t_out, m_out, speed, bin_no, h, mi, s)


def sample(grain, t_in, m_in, t_out, m_out, mc, h, mi, s, mo, d):
    return struct.pack(">hhHhHBBBBBBBB", grain, t_in, m_in, t_out, m_out, 0, mc, 0, h, mi, s, mo, d)


def database(sql, fill):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "db")
        db = sqlite3.connect(path)
        db.executescript(sql)
        fill(db)
        db.commit()
        db.close()
        return open(path, "rb").read()


def main():
    good = long_term(120, 655, 215, 980, 155, 1234, 3, 15, 7, 42)
    put("export_long_term", "three_records", good + long_term(-40, -5, 0, -12, 0, 0, 0, 0, 0, 0) + long_term(32767, 32767, 65535, -32768, 65535, 65535, 255, 23, 59, 59))
    put("export_long_term", "bad_time_and_partial", good + long_term(1, 2, 3, 4, 5, 6, 7, 24, 60, 61) + good[:9])

    rec = sample(120, 655, 215, 980, 155, 42, 15, 7, 42, 3, 5)
    put("export_samples", "short_term", b"\x00" + rec + sample(-3, -5, 0, -12, 9, 100, 0, 0, 0, 2, 29) + sample(0, 0, 0, 0, 0, 0, 23, 59, 59, 12, 31))
    put("export_samples", "graph_bad_dates", b"\x01" + rec + sample(1, 2, 3, 4, 5, 6, 1, 1, 1, 2, 30) + sample(1, 2, 3, 4, 5, 6, 1, 1, 1, 13, 1) + rec[:5])

    put("export_history_text", "card_copy.txt",
        b"0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED;MAIN I/O;Mar 05, 2007;3:07 PM;\r\n"
        b"0102 - HIGH TEMP; BURNER 1;BURNER \xc4;Dec 31, 2099;12:00 AM;\r\n"
        b"=HYPERLINK(\"x\");-NODE,1;Feb 29, 2008;11:59 PM;\n"
        b"not a line\n"
        b"0E05 - X;N;Feb 30, 2007;3:07 PM;\n")

    # log_readers: flags, repeat, skip, count (two bytes), scale, hours back, split, records
    records = b"".join(sample(i * 7, 655, 215, 980, 155, 42, i % 24, i % 60, 0, 3, 5) for i in range(40))
    put("log_readers", "short_term_chart", bytes([0, 0, 3, 0, 20, 0, 0, 0]) + records[:180] + b"\x01\x02")
    put("log_readers", "graph_long_back", bytes([1, 63, 2, 0x10, 0, 3, 2, 120]) + records + b"\x07" * 5)
    put("log_readers", "graph_third_file", bytes([5, 20, 0, 0, 0, 1, 0, 60]) + records)

    history = schema("warnings/history_schema.h", "kHistorySchema")
    journal = schema("warnings/change_journal_store.cpp", "kSchema")

    def history_rows(db):
        db.executemany("INSERT INTO shutdown_history (warning_text, node_name, recorded_at, node_id, warning_id) VALUES (?, ?, ?, ?, ?)", [
            ("0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED", "MAIN I/O", "2007-03-05 15:07:42", 14, 5),
            ("=1+1", "@node", "2024-02-30 25:00:00", 300, -1),
            ("quote \" comma ,\nline", "\x01\t", "", 0, 0),
        ])

    def journal_rows(db):
        db.executemany("INSERT INTO change_journal (parameter_id, parameter, before, requested, requested_at, first_sent_at, confirmed_at,"
                       " link_lost_at, ended_at, outcome) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", [
            (12, "PLENUM TEMP", b"\x00\xb4", b"\x00\xbe", "2024-10-03 22:15:02", "2024-10-03 22:15:03", "2024-10-03 22:15:04", None, None, "confirmed"),
            (70000, "-x", b"", b"\xff" * 9, "garbage", None, None, "2024-10-03 22:16:00", "2024-13-01 00:00:00", "pending"),
        ])

    put("export_stores", "history.db", b"\x00" + database(history, history_rows))
    put("export_stores", "journal.db", b"\x01" + database(journal, journal_rows))
    put("export_stores", "empty_history.db", b"\x00" + database(history, lambda db: None))


if __name__ == "__main__":
    main()
