#!/usr/bin/env bash
# Whole-process benchmark of the data-file mode, run as a user would run it: answers y, a
# results file, y, a data file, then "1.64 2" piped in, standard output to a file.
#
# Usage: bench/run_batch.sh SMRPOWER GENERATOR WORKDIR [--record]
#
# For 10^5 and 10^6 generated records: one warm-up run whose outputs (standard output,
# standard error, results file, exit status) must match the checksums in bench/reference.txt,
# then five timed runs; prints the median wall and CPU (user + system) times and the largest
# peak resident set.
# --record writes bench/reference.txt instead of checking it (only for the program as it
# stood before a change: the reference is what every later build must reproduce).
set -euo pipefail

smrpower=$(realpath "$1")
generator=$(realpath "$2")
workdir=$3
mode=${4:-check}
reference=$(dirname "$(realpath "$0")")/reference.txt
runs=5
record_counts=(${BENCH_RECORDS:-100000 1000000}) # BENCH_RECORDS="100000" runs one size

mkdir -p "$workdir"
cd "$workdir"

answers() { printf 'y\nresults.txt\ny\ndata.txt\n1.64 2\n'; }

run_once() {
  rm -f results.txt
  set +e
  answers | /usr/bin/time -f '%e %M %U %S' -o time.txt "$smrpower" >stdout.txt 2>stderr.txt
  echo $? >status.txt
  set -e
}

checksums() {
  local records=$1
  for file in data.txt stdout.txt stderr.txt results.txt status.txt; do
    echo "$records $file $(sha256sum <"$file" | cut -d' ' -f1)"
  done
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

failed=0
[ "$mode" = --record ] && : >"$reference.new"
for records in "${record_counts[@]}"; do
  "$generator" "$records" >data.txt
  run_once
  if [ "$mode" = --record ]; then
    checksums "$records" >>"$reference.new"
  elif ! diff <(grep "^$records " "$reference") <(checksums "$records"); then
    echo "MISMATCH: the outputs for $records records differ from the stored reference" >&2
    failed=1
  fi
  : >times.txt
  for _ in $(seq "$runs"); do
    run_once
    cat time.txt >>times.txt
  done
  wall=$(cut -d' ' -f1 times.txt | median)
  rss=$(cut -d' ' -f2 times.txt | sort -n | tail -1)
  cpu=$(awk '{ print $3 + $4 }' times.txt | median)
  printf '%8d records: wall %6.2f s, CPU %6.2f s (medians of %d), peak RSS %6d KiB\n' \
    "$records" "$wall" "$cpu" "$runs" "$rss"
done
if [ "$mode" = --record ]; then
  mv "$reference.new" "$reference"
  echo "reference written to $reference"
fi
exit "$failed"
