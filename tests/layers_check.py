#!/usr/bin/env python3
"""Each folder of the library includes only from the folders below it:

    numeric -> files -> deck -> hull -> propulsion -> calculation -> report -> run

and the companion programs (process/, the starting of processes, among
them) from anything but run/; the Python module's
worker and the server's, which run decks as the program runs them, from
run/ too.
run/run_sequence.cpp reaches the method only through the calculation."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LAYERS = ["numeric", "files", "deck", "hull", "propulsion", "calculation", "report", "run"]
COMPANIONS = ["process", "bseries", "check", "export", "match", "plot", "sweep", "trace", "companion", "json"]
RUNNERS = ["worker", "python", "serve"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

problems = []
for folder in LAYERS + COMPANIONS + RUNNERS:
    for path in sorted((ROOT / folder).glob("*.[ch]*")) if (ROOT / folder).is_dir() else []:
        for header in INCLUDE.findall(path.read_text()):
            top = header.split("/")[0]
            where = f"{path.relative_to(ROOT)} includes {header}"
            if folder in LAYERS:
                if top not in LAYERS or LAYERS.index(top) > LAYERS.index(folder):
                    problems.append(where)
            elif folder in RUNNERS:
                if top not in LAYERS + COMPANIONS + (["worker"] if folder != "worker" else []) + [folder]:
                    problems.append(where)
            elif top == "run" or top not in LAYERS + COMPANIONS:
                problems.append(where)
run_sequence = (ROOT / "run" / "run_sequence.cpp").read_text()
for header in INCLUDE.findall(run_sequence):
    if header.split("/")[0] in ("hull", "propulsion"):
        problems.append(f"run/run_sequence.cpp includes {header}")

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
