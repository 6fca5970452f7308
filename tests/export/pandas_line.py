#!/usr/bin/env python3
"""The man page's pandas line reads every value of zevivad-export's CSV
exactly: each the double its text reads back to (Python's float of the text,
correctly rounded). Skipped (77) where pandas is not importable.

    pandas_line.py ZEVIVAD_EXPORT_BINARY MAN_PAGE DECK
"""
import os
import re
import subprocess
import sys
import tempfile

try:
    import pandas  # noqa: F401
except ImportError:
    print("pandas is not importable here")
    sys.exit(77)

export, page, deck = sys.argv[1:4]
text = open(page, encoding="utf-8").read()
line = re.search(r"^pandas\.read_csv\(.*$", text, re.M).group(0).replace("\\-", "-")
with tempfile.TemporaryDirectory() as work:
    csv = os.path.join(work, "ship.csv")
    subprocess.run([export, "-o", csv, deck], check=True)
    os.chdir(work)
    frame = eval(line, {"pandas": pandas})
    rows = [r.split(",") for r in open(csv).read().splitlines()]
    header, rows = rows[0], rows[1:]
    wrong = 0
    for column in frame.columns:
        k = header.index(column)
        for i, value in enumerate(frame[column]):
            if float(rows[i][k]) != value:
                wrong += 1
    print(f"{wrong} of {len(rows) * len(frame.columns)} values off")
    sys.exit(1 if wrong else 0)
