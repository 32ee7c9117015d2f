#!/usr/bin/env bash
# Whole-process benchmark of the command line's batch tables.
#
#   bench/cli_table_bench.sh [SMRPOWER] [RECORDS]
#
# Writes a deterministic table (fixed seed) of RECORDS records (default 10^6) with a label, O
# and E, then times `smrpower --table FILE --output OUT` five times and reports the median wall
# time and the peak resident memory, against the goal of 10^6 records in at most 2 s. A run on
# a tenth of the records shows that memory stays flat in the number of records.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$here/build/smrpower}"
records="${2:-1000000}"
runs=5

if [ ! -x "$program" ]; then
  echo "cli_table_bench: no program at $program (build it first: cmake --build build)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

make_table() { # count file
  python3 - "$1" "$2" <<'PY'
import random, sys
count, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(20261212)
with open(path, "w") as f:
    f.write("stratum,O,E\n")
    for i in range(count):
        e = rng.uniform(0.5, 200.0)
        o = int(e * rng.uniform(0.3, 2.0))
        f.write(f"s{i % 97},{o},{e:.4f}\n")
PY
}

# Runs the program `runs` times on the table; prints "median_seconds peak_kib all_seconds".
measure() { # file
  python3 - "$program" "$1" "$work/out.csv" "$runs" <<'PY'
import resource, statistics, subprocess, sys, time
program, table, out, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
times = []
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run([program, "--table", table, "--output", out], check=True)
    times.append(time.perf_counter() - start)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(f"{statistics.median(times):.3f} {peak} {' '.join(f'{t:.3f}' for t in times)}")
PY
}

small=$((records / 10))
make_table "$records" "$work/table.csv"
make_table "$small" "$work/small.csv"

read -r small_median small_peak _ < <(measure "$work/small.csv")
read -r median peak all < <(measure "$work/table.csv")

echo "cli_table_bench: $records records, $(nproc) cores"
echo "  wall time, median of $runs: ${median} s (runs: $all)"
echo "  peak RSS: $((peak / 1024)) MiB ($small records: $((small_peak / 1024)) MiB, ${small_median} s)"
if python3 -c "import sys; sys.exit(0 if $median <= 2.0 * $records / 1000000 else 1)"; then
  echo "  goal (10^6 records in at most 2 s): met"
else
  echo "  goal (10^6 records in at most 2 s): not met"
fi
