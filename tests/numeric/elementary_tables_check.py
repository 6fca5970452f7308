#!/usr/bin/env python3
"""numeric/elementary_tables.cpp is what tools/elementary_tables.py writes: the tables the correctly
rounded functions take are regenerated from 300 bits and compared, byte for byte, with the file."""
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
try:
    import gmpy2  # noqa: F401 - the generator's
except ImportError:
    print("no gmpy2 (the Debian package python3-gmpy2): skipped")
    sys.exit(77)
made = subprocess.run([sys.executable, str(ROOT / "tools" / "elementary_tables.py")], capture_output=True,
                      check=True).stdout
kept = (ROOT / "numeric" / "elementary_tables.cpp").read_bytes()
if made != kept:
    lines = [k for k, (a, b) in enumerate(zip(made.splitlines(), kept.splitlines()), 1) if a != b]
    print(f"numeric/elementary_tables.cpp differs from what tools/elementary_tables.py writes, from line "
          f"{lines[0] if lines else min(len(made.splitlines()), len(kept.splitlines())) + 1}")
    sys.exit(1)
