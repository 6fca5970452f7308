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

zevivad.run(deck)
start = time.perf_counter()
n = 0
while time.perf_counter() - start < 2.0:
    zevivad.run(deck)
    n += 1
print(f"zevivad.run: {n / (time.perf_counter() - start):.0f} calls a second from one thread")

binary = os.path.join(os.environ.get("ZEVIVAD_BIN", "build"), "zevivad")
with tempfile.TemporaryDirectory() as work:
    with open(os.path.join(work, "ship.dat"), "wb") as f:
        f.write(deck.data())
    start = time.perf_counter()
    for _ in range(200):
        subprocess.run([binary], cwd=work, input=b"ship.dat\n", stdout=subprocess.DEVNULL, check=True)
    print(f"zevivad process: {200 / (time.perf_counter() - start):.0f} decks a second")

grid = {"B": "30:34:0.0001"}
start = time.perf_counter()
zevivad.sweep(deck, grid)
python_rate = 40001 / (time.perf_counter() - start)
sweep = os.path.join(os.environ.get("ZEVIVAD_BIN", "build"), "zevivad-sweep")
start = time.perf_counter()
subprocess.run([sweep, "--quiet", path, "B=30:34:0.0001"], stdout=subprocess.DEVNULL, check=True)
program_rate = 40001 / (time.perf_counter() - start)
print(f"zevivad.sweep: {python_rate:.0f} variants a second, zevivad-sweep {program_rate:.0f} "
      f"({100 * python_rate / program_rate:.0f} %)")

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
