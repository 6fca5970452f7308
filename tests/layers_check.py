#!/usr/bin/env python3
"""Each folder of the sources includes only from the folders below it.

The method, each folder only from those before it:

    numeric -> files -> deck -> hull -> propulsion -> calculation -> report -> run

run/run_sequence.cpp reaching the method only through the calculation. Above
it the companions' libraries, each from the method and the libraries named
for it below (the command-line kit, what every companion shares, then one
library a designer's answer, beside its program); a program's own files
(its main.cpp, and the files only a program builds) from any library but
the run. The runners (the worker, the server, the Python module), which run
decks as the program runs them, also from run/.

Every folder of C++ sources in the tree must be one of these: a new folder
is reported until it is given its place here."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
METHOD = ["numeric", "files", "deck", "hull", "propulsion", "calculation", "report", "run"]
# Each library folder and the library folders it may include from, besides the method but run.
LIBRARIES = {
    "process": [],
    "cli": [],
    "companion": ["cli"],
    "check": ["cli", "companion", "process"],
    "bseries": ["cli", "companion"],
    "match": ["cli", "companion"],
    "efficiency": ["cli", "companion", "match"],
    "trace": ["cli", "companion"],
    "sweep": ["cli", "companion", "process", "check", "bseries"],
    "propeller": ["cli", "companion", "process", "check", "bseries", "sweep", "match"],
    "json": ["cli", "companion", "process", "check", "bseries", "sweep", "match", "efficiency", "propeller", "trace"],
    "worker": ["cli", "companion", "process", "check", "bseries", "sweep", "match", "efficiency", "propeller", "trace",
               "json", "run"],
}
# The folders of programs alone, whose files include from any library.
PROGRAMS = ["export", "plot", "serve", "python"]
RUNNERS = ["worker", "serve", "python"]
# Not the product's sources: the tests, the fuzzers and benchmarks (which include what they test), the tools.
OUTSIDE = ["tests", "fuzz", "bench", "tools"]
# The files of library folders that only a program builds: its main, and what only it uses.
PROGRAM_FILES = {"main.cpp", "sweep/variant_run.cpp", "sweep/variant_run.h", "sweep/worker_pool.cpp",
                 "sweep/worker_pool.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# The sources of the tree, wherever it came from (a clone, an archive): every
# .cpp and .h below a top-level folder, but the builds' and the page's packages.
tracked = sorted(str(path.relative_to(ROOT)) for suffix in ("*.cpp", "*.h") for path in ROOT.glob("*/**/" + suffix)
                 if not any(part.startswith(("build", ".")) or part == "node_modules"
                            for part in path.relative_to(ROOT).parts))
problems = []
folders = sorted({path.split("/")[0] for path in tracked if "/" in path})
for folder in folders:
    if folder not in METHOD + list(LIBRARIES) + PROGRAMS + OUTSIDE:
        problems.append(f"{folder}/ is in no layer of tests/layers_check.py")

every_library = [f for f in LIBRARIES if f != "run"] + [f for f in METHOD if f != "run"]
for path in tracked:
    folder = path.split("/")[0]
    if "/" not in path or folder in OUTSIDE:
        continue
    if folder not in METHOD + list(LIBRARIES) + PROGRAMS:
        continue  # reported above
    name = path.split("/", 1)[1]
    program = folder in PROGRAMS or name == "main.cpp" or path in PROGRAM_FILES
    for header in INCLUDE.findall((ROOT / path).read_text()):
        top = header.split("/")[0]
        where = f"{path} includes {header}"
        if top == folder:
            continue
        if folder in METHOD:
            allowed = METHOD[:METHOD.index(folder)]
        elif program:
            allowed = every_library + (["run", "worker"] if folder in RUNNERS else [])
        else:
            allowed = [f for f in METHOD if f != "run"] + LIBRARIES[folder]
        if top not in allowed:
            problems.append(where)

run_sequence = (ROOT / "run" / "run_sequence.cpp").read_text()
for header in INCLUDE.findall(run_sequence):
    if header.split("/")[0] in ("hull", "propulsion"):
        problems.append(f"run/run_sequence.cpp includes {header}")

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
