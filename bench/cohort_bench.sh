#!/usr/bin/env bash
# Whole-process benchmark of --cohort.
#
#   bench/cohort_bench.sh SMRPOWER GENERATE_ROSTER [PERSONS]
#
# Generates a roster of PERSONS persons (default 10^6: born 1900-1970, entering 1950-1990,
# followed 1 to 50 years, 20 causes) and its rates in 5-year bands, then times `smrpower
# --cohort` three times and reports the median wall time and the peak resident memory, against
# the goals of 1.5 s and 50 MiB; a run on a tenth of the persons shows that memory stays flat.
# When R and popEpi are installed, the same roster goes through popEpi's lexpand and sir, timed
# beside it with the ratio (goal: at least 20 times faster).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
program="$1"
generate="$2"
persons="${3:-1000000}"
runs=3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs the program `runs` times on the roster; prints "median_seconds peak_kib".
measure() { # roster rates
  local times=() peak=0
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$program" --cohort "$1" --rates "$2" \
      --rate-per 100000 --output "$work/smr.csv" 2>/dev/null
    read -r seconds kib <"$work/time"
    times+=("$seconds")
    peak=$((kib > peak ? kib : peak))
  done
  echo "$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p") $peak"
}

"$generate" "$persons" "$work/roster.csv" "$work/rates.csv"
"$generate" "$((persons / 10))" "$work/small.csv" "$work/small-rates.csv"
read -r small_median small_peak < <(measure "$work/small.csv" "$work/small-rates.csv")
read -r median peak < <(measure "$work/roster.csv" "$work/rates.csv")

echo "cohort_bench: $persons persons, $(nproc) cores"
echo "  wall time, median of $runs: $median s ($((persons / 10)) persons: $small_median s)"
echo "  peak RSS: $((peak / 1024)) MiB ($((persons / 10)) persons: $((small_peak / 1024)) MiB)"
goal_time=$(awk -v p="$persons" 'BEGIN { print 1.5 * p / 1000000 }')
if awk -v t="$median" -v g="$goal_time" -v m="$peak" 'BEGIN { exit !(t <= g && m <= 50 * 1024) }'; then
  echo "  goal (10^6 persons in at most 1.5 s, at most 50 MiB): met"
else
  echo "  goal (10^6 persons in at most 1.5 s, at most 50 MiB): not met"
fi

if ! command -v Rscript >/dev/null; then
  echo "  popEpi: skipped, R is not installed (r-base-core, r-cran-popepi)"
  exit 0
fi
status=0
popepi=$(Rscript "$here/cohort_popepi.R" "$work/roster.csv" "$work/rates.csv" 2>&1 | tail -1) ||
  status=$?
if [ "$status" -ne 0 ]; then
  echo "  popEpi: $popepi"
  exit 0
fi
echo "  popEpi lexpand + sir: $popepi s, $(awk -v r="$popepi" -v t="$median" \
  'BEGIN { printf "%.0f", r / t }') times the time of smrpower (goal: at least 20)"
