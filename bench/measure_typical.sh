#!/bin/sh
# The shipped container ship (9 speeds) against its I/O floor, whole
# processes: zevivad and the floor program (the same two files written, the
# scratch file read back three times, nothing computed) run in alternation,
# batches of 100 runs, and the medians of the batches compared.
#
#   bench/measure_typical.sh [build directory]   (default build-bench)
set -eu
. "$(dirname "$0")/build.sh"
cp "$root/examples/container_ship.dat" ship.dat
echo ship.dat > reply
"$build/zevivad" < reply > /dev/null
speeds=$(( $(wc -l < ZEVIVAD.TMP) / 9 ))
reportBytes=$(wc -c < ZEVIVAD.PRT)

batch() {  # what: milliseconds for 100 runs
  start=$(date +%s%N)
  i=0
  while [ $i -lt 100 ]; do
    if [ "$1" = program ]; then "$build/zevivad" < reply > /dev/null; else "$build/bench/zevivad_io_floor" "$speeds" "$reportBytes"; fi
    i=$((i + 1))
  done
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

: > program.ms
: > floor.ms
for round in 1 2 3 4 5 6 7; do
  batch program >> program.ms
  batch floor >> floor.ms
done
p=$(sort -n program.ms | sed -n 4p)
f=$(sort -n floor.ms | sed -n 4p)
printf 'zevivad    %6.3f ms a run (median of 7 batches of 100)\n' "$(echo "$p" | awk '{print $1 / 100}')"
printf 'I/O floor  %6.3f ms a run\n' "$(echo "$f" | awk '{print $1 / 100}')"
awk -v p="$p" -v f="$f" 'BEGIN { printf "ratio to the I/O floor: %.2f\n", p / f }'
