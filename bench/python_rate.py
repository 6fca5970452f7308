#!/usr/bin/env python3
"""The Python module's rates against the programs: runs of the shipped deck a
second from one thread (against a zevivad process per deck), a sweep's
variants a second against zevivad-sweep on the same grid, and the
interpreter's memory over many calls, faulting ones included.

    PYTHONPATH=build/python ZEVIVAD_BIN=build python3 bench/python_rate.py [calls]
"""
import os
import resource
import subprocess
import sys
import tempfile
import time

import zevivad

here = os.path.dirname(os.path.abspath(__file__))
path = os.path.join(here, "..", "examples", "container_ship.dat")
deck = zevivad.Deck.read(path)
calls = int(sys.argv[1]) if len(sys.argv) > 1 else 100000

binary = os.path.join(os.environ.get("ZEVIVAD_BIN", "build"), "zevivad")
sweep = os.path.join(os.environ.get("ZEVIVAD_BIN", "build"), "zevivad-sweep")


def runs_a_second() -> float:
    start, n = time.perf_counter(), 0
    while time.perf_counter() - start < 2.0:
        zevivad.run(deck)
        n += 1
    return n / (time.perf_counter() - start)


def processes_a_second(work: str) -> float:
    start = time.perf_counter()
    for _ in range(200):
        subprocess.run([binary], cwd=work, input=b"ship.dat\n", stdout=subprocess.DEVNULL, check=True)
    return 200 / (time.perf_counter() - start)


def sweeps_a_second() -> tuple[float, float]:
    start = time.perf_counter()
    zevivad.sweep(deck, {"B": "30:34:0.0001"})
    module = 40001 / (time.perf_counter() - start)
    start = time.perf_counter()
    subprocess.run([sweep, "--quiet", path, "B=30:34:0.0001"], stdout=subprocess.DEVNULL, check=True)
    return module, 40001 / (time.perf_counter() - start)


# Five rounds side by side: zevivad.run from one thread against a zevivad
# process per deck, and zevivad.sweep against zevivad-sweep on one grid.
zevivad.run(deck)
rounds = []
with tempfile.TemporaryDirectory() as work:
    with open(os.path.join(work, "ship.dat"), "wb") as f:
        f.write(deck.data())
    for _ in range(5):
        run, process = runs_a_second(), processes_a_second(work)
        module, program = sweeps_a_second()
        rounds.append((run, process, run / process, module, program, module / program))
names = ("zevivad.run a second", "zevivad processes a second", "run / process", "zevivad.sweep variants a second",
         "zevivad-sweep variants a second", "module / program")
for round_ in rounds:
    print("  ".join(f"{v:10.2f}" if v < 100 else f"{v:10.0f}" for v in round_))
for j, name in enumerate(names):
    values = sorted(r[j] for r in rounds)
    print(f"{name:32} min {values[0]:10.2f}  median {values[2]:10.2f}  max {values[4]:10.2f}")

faulting = zevivad.Deck.parse(deck.text().replace("       22.        1.", "   1.E+151   1.E+150"))
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
for k in range(calls):
    try:
        zevivad.run(faulting if k % 10 == 0 else deck)
    except zevivad.RunFailure:
        pass
    if k == calls // 10:
        early = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(f"interpreter peak memory: {before} KB before, {early} KB after {calls // 10} calls, "
      f"{after} KB after {calls} (one in ten faulting)")
