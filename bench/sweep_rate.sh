#!/bin/sh
# Variants per second of zevivad-sweep on a 5-speed ship (the shipped
# container ship with speeds 20 to 24 kn) over the study
# B=30:33.99:0.005 P=7:8.9:0.05 (31,200 variants), side by side with
# zevivad run once per variant deck: five rounds, each measuring zevivad
# on 200 of the variant decks, the sweep with one worker and with eight;
# the rates and the ratios of each round, then their minimum, median and
# maximum. Last the peak memory of a sweep of 10^3 and of 10^5 variants.
# Every run writes a new file, removed before the next.
#
#   bench/sweep_rate.sh [build directory]   (default build-bench)
set -eu
. "$(dirname "$0")/build.sh"
awk 'NR == 2 { printf "     1.025%30s       20.       24.        1.\r\n", ""; next } { print }' \
  "$root/examples/container_ship.dat" > ship.dat
grid="B=30:33.99:0.005 P=7:8.9:0.05"
variants=31200

now() { date +%s%N; }
rate() {  # count start end: per second
  echo "$1 $2 $3" | awk '{ printf "%.0f\n", $1 / (($3 - $2) / 1e9) }'
}

# The decks of the first 200 variants, for zevivad once per deck.
"$build/zevivad-sweep" --quiet --jobs 1 --decks decks -o decks.csv ship.dat B=30:30.995:0.005 >/dev/null 2>&1
decks=$(ls decks | wc -l)

: > rounds.txt
for round in 1 2 3 4 5; do
  start=$(now)
  for deck in decks/*.dat; do
    (cd decks && echo "$(basename "$deck")" | "$build/zevivad" >/dev/null)
  done
  z=$(rate "$decks" "$start" "$(now)")
  rm -f out.csv
  start=$(now)
  "$build/zevivad-sweep" --quiet --jobs 1 -o out.csv ship.dat $grid 2>/dev/null
  one=$(rate $variants "$start" "$(now)")
  rm -f out.csv
  start=$(now)
  "$build/zevivad-sweep" --quiet --jobs 8 -o out.csv ship.dat $grid 2>/dev/null
  eight=$(rate $variants "$start" "$(now)")
  rm -f out.csv
  echo "$z $one $eight" | awk '{ printf "%d %d %d %.1f %.2f\n", $1, $2, $3, $2 / $1, $3 / $2 }' >> rounds.txt
done

echo "round  zevivad/deck  sweep 1 worker  sweep 8 workers  1 worker/zevivad  8/1"
awk '{ printf "%5d  %12d  %14d  %15d  %16s  %s\n", NR, $1, $2, $3, $4, $5 }' rounds.txt
for column in 1 2 3 4 5; do
  sort -g -k"$column","$column" rounds.txt | awk -v c="$column" '{ v[NR] = $c } END { printf "%s %s %s\n", v[1], v[3], v[5] }'
done | awk 'BEGIN { split("zevivad/deck,sweep 1 worker,sweep 8 workers,1 worker/zevivad,8/1", n, ",") }
  { printf "%-18s min %10s  median %10s  max %10s\n", n[NR], $1, $2, $3 }'
echo "($(nproc) processors here)"

# Peak memory, flat in the number of variants.
for g in "B=30:34:0.004" "B=30:34:0.004 P=4.0:4.99:0.01"; do
  /usr/bin/time -f "%M" -o m.txt "$build/zevivad-sweep" --quiet --jobs 2 -o mem.csv ship.dat $g 2>/dev/null
  printf 'peak memory, %7d variants: %6s KB\n' "$(($(wc -l < mem.csv) / 5))" "$(cat m.txt)"
  rm -f mem.csv
done
