#!/bin/sh
# Variants per second of zevivad-sweep on the shipped container ship (9
# speeds): zevivad run once per variant deck, the sweep with one worker and
# with eight, and the peak memory of a sweep of 10^3 and of 10^5 variants.
# Each rate is the median of three runs; every run writes a new file.
#
#   bench/sweep_rate.sh [build directory]   (default build-bench)
set -eu
. "$(dirname "$0")/build.sh"
cp "$root/examples/container_ship.dat" ship.dat

median3() { sort -g | sed -n 2p; }
seconds() {  # command...: wall seconds
  /usr/bin/time -f "%e" -o t.txt "$@" >/dev/null 2>&1
  cat t.txt
}

# zevivad once per variant deck: the decks of 200 variants.
"$build/zevivad-sweep" --quiet --jobs 1 --decks decks -o decks.csv ship.dat B=30:33.98:0.02 >/dev/null
decks=$(ls decks | wc -l)
for run in 1 2 3; do
  start=$(date +%s.%N)
  for deck in decks/*.dat; do
    (cd decks && echo "$(basename "$deck")" | "$build/zevivad" >/dev/null)
  done
  end=$(date +%s.%N)
  echo "$start $end" | awk -v n="$decks" '{ print n / ($2 - $1) }'
done | median3 > zevivad.rate

# The sweep: 201 x 100 = 20,100 variants.
grid="B=30:34:0.02 P=4.0:5.99:0.02"
variants=20100
for jobs in 1 8; do
  for run in 1 2 3; do
    s=$(seconds "$build/zevivad-sweep" --quiet --jobs $jobs -o "out-$jobs-$run.csv" ship.dat $grid)
    rm -f "out-$jobs-$run.csv"
    echo "$s" | awk -v n=$variants '{ print n / $1 }'
  done | median3 > "sweep$jobs.rate"
done

z=$(cat zevivad.rate); one=$(cat sweep1.rate); eight=$(cat sweep8.rate)
printf 'zevivad once per deck  %10.0f variants/s\n' "$z"
printf 'sweep, 1 worker        %10.0f variants/s  (%.1f x zevivad per deck)\n' "$one" "$(echo "$one $z" | awk '{print $1/$2}')"
printf 'sweep, 8 workers       %10.0f variants/s  (%.1f x one worker, %s cores here)\n' "$eight" \
  "$(echo "$eight $one" | awk '{print $1/$2}')" "$(nproc)"

# Peak memory, flat in the number of variants.
for grid in "B=30:34:0.004" "B=30:34:0.004 P=4.0:4.99:0.01"; do
  /usr/bin/time -f "%M" -o m.txt "$build/zevivad-sweep" --quiet --jobs 2 -o mem.csv ship.dat $grid
  printf 'peak memory, %7d variants: %6s KB\n' "$(($(wc -l < mem.csv) / 9))" "$(cat m.txt)"
  rm -f mem.csv
done
