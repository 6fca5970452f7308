#!/bin/sh
# A propeller design against a zevivad process on the same deck, for each of
# the three design conditions: batches of runs of each in alternation, five
# rounds, and the ratio of the design's time to zevivad's, min/median/max.
#
#   bench/propeller_time.sh [build directory] [deck V N MCR NMCR]
#   (default build-bench, the shipped deck at 20 kn and 145 1/min, an engine
#   of 25000 kW at 145 1/min)
set -eu
. "$(dirname "$0")/build.sh"
deck=${2:-$root/examples/container_ship.dat}
V=${3:-20}
N=${4:-145}
mcr=${5:-25000}
rpm=${6:-145}
cp "$deck" ship.dat
echo ship.dat > reply

batch() {  # runs, then the command: milliseconds for them all
  runs=$1
  shift
  start=$(date +%s%N)
  i=0
  while [ "$i" -lt "$runs" ]; do
    "$@" > /dev/null
    i=$((i + 1))
  done
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}

ratios() {  # the condition's name, then its arguments
  name=$1
  shift
  : > ratios.txt
  for round in 1 2 3 4 5; do
    zevivad=$(batch 50 sh -c "\"$build/zevivad\" < reply")
    design=$(batch 10 "$build/zevivad-propeller" "$@" ship.dat)
    # The design's time a run against zevivad's a run.
    echo "$design $zevivad" | awk '{ printf "%.1f\n", ($1 / 10) / ($2 / 50) }' >> ratios.txt
  done
  sort -n ratios.txt | awk -v name="$name" '{ r[NR] = $1 } END { printf "%-14s design / zevivad: %s / %s / %s (min / median / max)\n", name, r[1], r[3], r[5] }'
}

ratios speed-rpm --speed "$V" --rpm "$N"
ratios speed-diameter --speed "$V" --diameter "$(awk 'NR == 6 { print $3 }' ship.dat)"
ratios engine --mcr "$mcr" --rpm "$rpm"
