#!/bin/sh
# Runs the example ship over 100,000 speeds and the I/O floor (the same two
# files written, the scratch file read back three times, nothing computed)
# in alternation, and prints the medians of wall time and peak memory and
# their ratio. Pin it to one processor to compare like with like:
#   taskset -c 0 bench/measure_100k.sh
#
#   bench/measure_100k.sh [build directory]   (default build-bench)
set -eu
. "$(dirname "$0")/build.sh"
# Card K2 of the example with 5 to 24.9998 knots in steps of 0.0002: 100,000 speeds.
awk 'NR == 2 { printf "     1.025%30s        5.   24.9998    0.0002\r\n", ""; next } { print }' \
  "$root/examples/container_ship.dat" > speeds.dat
echo speeds.dat > reply

measure() {  # command...: "seconds kilobytes", to the millisecond
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o memory.txt "$@" > /dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 ))" "$(cat memory.txt)" | awk '{ printf "%.3f %s\n", $1 / 1000, $2 }'
}

"$build/zevivad" < reply > /dev/null
speeds=$(( $(wc -l < ZEVIVAD.TMP) / 9 ))
reportBytes=$(wc -c < ZEVIVAD.PRT)
# Seven rounds, the program and the floor in turn; the medians compared.
: > program.txt
: > floor.txt
for round in 1 2 3 4 5 6 7; do
  measure "$build/zevivad" < reply >> program.txt
  measure "$build/bench/zevivad_io_floor" "$speeds" "$reportBytes" >> floor.txt
done
program=$(sort -g program.txt | sed -n 4p)
floor=$(sort -g floor.txt | sed -n 4p)
printf '%-10s %8s s %8s KB peak (median of 7)\n' zevivad $program
printf '%-10s %8s s %8s KB peak\n' "I/O floor" $floor
echo "speeds: $speeds, scratch file $(wc -c < ZEVIVAD.TMP) bytes, report $reportBytes bytes"
awk -v p="${program%% *}" -v f="${floor%% *}" 'BEGIN { printf "ratio to the I/O floor: %.2f\n", p / f }'
