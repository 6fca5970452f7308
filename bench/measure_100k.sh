#!/bin/sh
# Runs the example ship over 100,000 speeds and the I/O floor (the same two
# files written, the scratch file read back three times, nothing computed)
# in alternation, and prints the medians of wall time and peak memory and
# their ratio.
#
#   bench/measure_100k.sh [build directory]   (default build-bench)
set -eu
. "$(dirname "$0")/build.sh"
# Card K2 of the example with 5 to 24.9998 knots in steps of 0.0002: 100,000 speeds.
awk 'NR == 2 { printf "     1.025%30s        5.   24.9998    0.0002\r\n", ""; next } { print }' \
  "$root/examples/container_ship.dat" > speeds.dat
echo speeds.dat > reply

measure() {  # label, command...: "seconds kilobytes"
  /usr/bin/time -f "%e %M" -o time.txt "$@" > /dev/null
  cat time.txt
}

"$build/zevivad" < reply > /dev/null
speeds=$(( $(wc -l < ZEVIVAD.TMP) / 9 ))
reportBytes=$(wc -c < ZEVIVAD.PRT)
# Three rounds, the program and the floor in turn; the medians compared.
: > program.txt
: > floor.txt
for round in 1 2 3; do
  measure "$build/zevivad" < reply >> program.txt
  measure "$build/bench/zevivad_io_floor" "$speeds" "$reportBytes" >> floor.txt
done
program=$(sort -g program.txt | sed -n 2p)
floor=$(sort -g floor.txt | sed -n 2p)
printf '%-10s %8s s %8s KB peak (median of 3)\n' zevivad $program
printf '%-10s %8s s %8s KB peak\n' "I/O floor" $floor
echo "speeds: $speeds, scratch file $(wc -c < ZEVIVAD.TMP) bytes, report $reportBytes bytes"
awk -v p="${program%% *}" -v f="${floor%% *}" 'BEGIN { printf "ratio to the I/O floor: %.1f\n", p / f }'
