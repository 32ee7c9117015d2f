#!/usr/bin/env bash
# The Windows program under Wine beside the Linux program: each case runs both on the same
# arguments, standard input and files, each in a folder of its own, and their standard output,
# standard error, exit status and every file left in the folder must be the same bytes. Output
# is TAP: one line per case, and the counts at the end.
#
# wine_test.sh WINDOWS_EXE LINUX_PROGRAM EXAMPLES_DIR WORK_DIR
# Wine's settings (WINEPREFIX, WINEDEBUG) come from the caller; every run is bounded by timeout.
set -u
windows_exe=$1
linux_program=$2
examples=$3
work=$4
run_seconds=${SMR_WINE_RUN_SECONDS:-180}

passed=0
failed=0
number=0

# The files each case starts with: the README's examples and a few of the tests' own.
fixtures=$work/fixtures
rm -rf "$work/cases" "$fixtures"
mkdir -p "$fixtures"
cp "$examples"/* "$fixtures"/
printf '10 5\n3 5\n60 40\n' >"$fixtures/data.txt"
printf 'cause,O,E\nLung,41,27.8\nStomach,2.5,3\nLiver,7,0x10\n' >"$fixtures/bad.csv"
# Long enough that the look-ahead scan reads ahead of the dialogue by positioned reads while the
# dialogue reads the same file on: every record must come out in order.
awk 'BEGIN { for (i = 0; i < 30000; i++) printf "%d %d.%d\n", i % 97, 1 + i % 53, i % 10 }' \
  >"$fixtures/long.txt"
# Records whose figures lean on the C runtime's exp, log and pow: counts from 0 to 1e10 and E
# from 1e-9 to 1e10, spread evenly on a log scale, and the classic method's share of them.
awk 'BEGIN {
  print "O,E"
  print "0,0.001\n0,26\n1,1e-9\n3,4.2\n41,27.8"
  print "100000,99000.5\n999999,1000000\n9999999999,1e10"
  for (i = 1; i <= 200; i++) {
    e = 10 ^ (-3 + 13 * ((i * 0.6180339887) % 1))
    o = int(e + ((i * 0.4142135623) % 1 - 0.5) * 6 * sqrt(e))
    printf "%d,%.6g\n", (o < 0 ? 0 : o), e
  }
}' >"$fixtures/hard.csv"
awk -F, 'NR == 1 || $1 < 1e6 && $2 < 1e6' "$fixtures/hard.csv" >"$fixtures/hard-classic.csv"
printf 'n\nn\n1.64 2 10 5\n-1/\n' >"$fixtures/readme-answers.txt"
printf 'y\nout.txt\ny\ndata.txt\n1.64 2\n' >"$fixtures/data-answers.txt"
printf 'y\nlong-out.txt\ny\nlong.txt\n1.96 1.5\n' >"$fixtures/long-answers.txt"
# A piped line longer than the console's buffer is gathered whole first, its rest set aside
# in a memory file (on Windows a temporary file deleted when closed).
{
  printf 'n\nn\n'
  awk 'BEGIN { for (i = 0; i < 200000; i++) printf " "; print "1.64 2 10 5"; print "-1/" }'
} >"$fixtures/long-line-answers.txt"
printf 'n\nn\n1.64 2 10 0\n' >"$fixtures/zero-e-answers.txt"
printf 'y\ndata.txt\ny\ndata.txt\n1.64 2\n' >"$fixtures/same-file-answers.txt"
printf 'n\nn\n1.64 2 10\n' >"$fixtures/short-answers.txt"
printf 'n\ny\nmissing.txt\n' >"$fixtures/missing-answers.txt"
printf 'y\nCON\nn\n1.64 2 10 5\n2 1.5 3 4.5\n-1/\n' >"$fixtures/con-answers.txt"
# A results file that is already there is overwritten by the dialogue and replaced by --output.
printf 'an older file\n' >"$fixtures/out.txt"
printf 'an older table\n' >"$fixtures/old.csv"

# A case's result: its name, and whether it passed (0) or not, with the lines that say why.
report() {
  local name=$1 result=$2 why=$3
  if [ "$result" -eq 0 ]; then
    passed=$((passed + 1))
    echo "ok $number - $name"
  else
    failed=$((failed + 1))
    echo "not ok $number - $name"
    printf '%s\n' "$why" | sed 's/^/# /'
  fi
}

# Waits, at most the run's deadline, while the command succeeds.
wait_while() {
  local waited=0
  while "$@" && [ $waited -lt $((run_seconds * 5)) ]; do
    sleep 0.2
    waited=$((waited + 1))
  done
}

# What an interrupted run waits for, in its folder: the dialogue's second prompt, or the
# command line's temporary file.
dialogue_waits() { [ "$(grep -c 'To stop program' "../$1.out")" -ge 2 ]; }
temporary_file_made() { ls -A | grep -q '^\.out\.csv\.'; }
not() { ! "$@"; }

# One case: its name, the file standard input reads ("-" for none), and the program's
# arguments; the commands in $setup, if any, run in the case's folder first. The cases below
# are the README's examples, a data-file run and the errors.
run_one() {
  local side=$1 folder=$2 input=$3
  shift 3
  local program=("$linux_program")
  [ "$side" = windows ] && program=(wine "$windows_exe")
  (
    cd "$folder" || exit 1
    eval "${setup:-}"
    [ "$input" = - ] && input=/dev/null
    timeout "$run_seconds" "${program[@]}" "$@" <"$input" >../"$side".out 2>../"$side".err
    echo $? >../"$side".status
  )
}

check() {
  local name=$1 input=$2
  shift 2
  number=$((number + 1))
  local case_dir=$work/cases/$number
  mkdir -p "$case_dir"
  for side in linux windows; do
    cp -r "$fixtures" "$case_dir/$side"
    local answers=-
    [ "$input" != - ] && answers=$fixtures/$input
    run_one "$side" "$case_dir/$side" "$answers" "$@"
  done
  local differences
  differences=$(
    cd "$case_dir" || exit 1
    for stream in status out err; do
      if ! cmp -s "linux.$stream" "windows.$stream"; then
        echo "$stream differs:"
        diff "linux.$stream" "windows.$stream" | head -n 10
      fi
    done
    diff -r linux windows | head -n 10
  )
  [ -z "$differences" ] && [ "$(cat "$case_dir/linux.status")" != 124 ]
  report "$name" $? "$differences"
}

check "dialogue: the README's example" readme-answers.txt
check "dialogue: a data file and a results file" data-answers.txt
check "dialogue: 30000 records read ahead" long-answers.txt
check "dialogue: results on the console (CON)" con-answers.txt
check "dialogue: a piped line of 200,000 characters" long-line-answers.txt
check "dialogue: file names as arguments" data-answers.txt out2.txt data.txt
check "dialogue: E = 0 ends with M6103" zero-e-answers.txt
check "dialogue: the input ends too soon (F6501)" short-answers.txt
check "dialogue: a data file that is missing (F6416)" missing-answers.txt
check "--table: the README's text table" - --table cohort.csv --format text
check "--table: CSV on standard output" - --table cohort.csv
check "--table: standard input" cohort.csv --table - --format tsv
check "--table: --output replaces a file" - --table cohort.csv --output old.csv
check "--table: a table and standard input into a new file" cohort.csv --table cohort.csv - \
  --output new.csv
setup='ln old.csv other-name.csv' check "--table: --output writes through a file's two names" \
  - --table cohort.csv --output old.csv
check "dialogue: one file for results and data (F6413)" same-file-answers.txt
check "--table: records of every size, exact, 6 digits" - --table hard.csv
check "--table: the classic method to the bit" - --table hard-classic.csv --method classic \
  --digits 17
check "--table: mid-P, minimum likelihood, 4 digits" - --table cohort.csv --ci mid-p \
  --two-sided minlike --test exact --format text --digits 4
check "--table: pooled strata with a total" - --table strata.csv --pool-by cause --total \
  --format text
check "--table: invalid lines (status 2)" - --table bad.csv
check "--table: a missing file (status 2)" - --table absent.csv
check "--plan: the README's plans by SMR" - --plan --smr 1.5,2 --power 0.8 --format text
check "--plan: exact-safe" - --plan --smr 2 --power 0.8 --exact-safe --format text
check "--plan: by expected count" - --plan --expected 20,50 --power 0.8 --format text
check "--plan: the seven tests" - --plan --smr 2 --power 0.8 \
  --test exact,randomized,mid-p,z,z-cc,byar,sqrt --format text
check "--plan: an SVG plot" - --plan --expected 5,10,20,50 --smr 1.25,1.5,2 --plot power.svg
check "--table: plants compared" - --table plants.csv --pool-by cause --compare plant --total \
  --format text
check "--cohort: the README's roster" - --cohort roster.csv --rates rates.csv --rate-per 100000 \
  --format text
check "--help" - --help
check "an unknown option (status 2)" - --tabel cohort.csv

# Ctrl-C in the middle of a run, its standard input a pipe held open: the dialogue waiting for
# its next record must hand the row held for its results file over, and the command line
# writing --output must leave no temporary file and no output. Wine turns SIGINT into the
# console's Ctrl-C event. Linux ends by SIGINT (status 130), Windows with STATUS_CONTROL_C_EXIT,
# 0xC000013A, of which a POSIX parent sees the low byte, 58.
interrupt_run() {
  local side=$1 folder=$2 ready=$3 answers=$4
  shift 4
  local program=("$linux_program")
  [ "$side" = windows ] && program=(wine "$windows_exe")
  (
    cd "$folder" || exit 1
    mkfifo ../answers
    set -m # the program takes SIGINT as a foreground program would
    "${program[@]}" "$@" <../answers >../"$side".out 2>../"$side".err &
    local pid=$!
    exec 3>../answers
    printf '%b' "$answers" >&3
    wait_while not "$ready" "$side"
    kill -INT $pid
    wait_while kill -0 $pid 2>/dev/null
    kill -KILL $pid 2>/dev/null # one that outlived the interrupt by the deadline
    wait $pid
    echo $? >../"$side".status
    exec 3>&-
    rm ../answers
  )
}

check_interrupt() {
  local name=$1 ready=$2 answers=$3
  shift 3
  number=$((number + 1))
  local case_dir=$work/cases/$number
  mkdir -p "$case_dir/linux" "$case_dir/windows"
  interrupt_run linux "$case_dir/linux" "$ready" "$answers" "$@"
  interrupt_run windows "$case_dir/windows" "$ready" "$answers" "$@"
  local statuses
  statuses="$(cat "$case_dir/linux.status") $(cat "$case_dir/windows.status")"
  [ "$statuses" = "130 58" ] && cmp -s "$case_dir/linux.out" "$case_dir/windows.out" &&
    diff -r "$case_dir/linux" "$case_dir/windows" >/dev/null
  report "$name" $? "statuses (Linux, Windows): $statuses; files: $(ls -A "$case_dir/windows")"
}

check_interrupt "dialogue: Ctrl-C hands the held row over" dialogue_waits \
  'y\nheld.txt\nn\n1.64 2 10 5\n'
check_interrupt "--table: Ctrl-C leaves no temporary file" temporary_file_made 'O,E\n3,4\n' \
  --table - --output out.csv

# At 17 digits the exact method's figures may differ in their last places, the C runtimes'
# exp, log and pow rounding differently: within 1e-14 relative, on the same rows and columns.
number=$((number + 1))
digits_dir=$work/cases/$number
mkdir -p "$digits_dir"
for side in linux windows; do
  cp -r "$fixtures" "$digits_dir/$side"
  run_one "$side" "$digits_dir/$side" - --table hard.csv --digits 17
done
worst=$(paste -d '\n' "$digits_dir/linux.out" "$digits_dir/windows.out" | awk -F, '
  NR % 2 == 1 { n = split($0, first, ","); next }
  NF != n { print "rows differ: " $0; exit }
  { for (i = 1; i <= n; i++) if (first[i] != $i) {
      if (first[i] !~ /^-?[0-9.e+-]+$/) { print "text differs: " $i; exit }
      d = first[i] - $i; m = (first[i] < 0 ? -first[i] : first[i])
      r = (d < 0 ? -d : d) / (m > 0 ? m : 1)
      if (r > worst) worst = r } }
  END { if (worst > 1e-14) print "relative difference " worst }')
statuses="$(cat "$digits_dir/linux.status") $(cat "$digits_dir/windows.status")"
[ -z "$worst" ] && [ "$statuses" = "0 0" ]
report "--table: exact figures at 17 digits within 1e-14" $? "$worst; statuses $statuses"

# A Windows path with backslashes: the temporary file goes into the folder named, as with
# slashes on Linux.
number=$((number + 1))
path_dir=$work/cases/$number
mkdir -p "$path_dir"
for side in linux windows; do
  cp -r "$fixtures" "$path_dir/$side"
  mkdir "$path_dir/$side/sub"
done
run_one linux "$path_dir/linux" - --table cohort.csv --output sub/table.csv
run_one windows "$path_dir/windows" - --table cohort.csv --output 'sub\table.csv'
statuses="$(cat "$path_dir/linux.status") $(cat "$path_dir/windows.status")"
[ "$statuses" = "0 0" ] && diff -r "$path_dir/linux" "$path_dir/windows" >/dev/null
report "--table: --output into a folder named with a backslash" $? \
  "statuses $statuses; $(cat "$path_dir/windows.err")"

# The one difference: the Windows program draws SVG only.
number=$((number + 1))
png_dir=$work/cases/$number
mkdir -p "$png_dir"
cp -r "$fixtures" "$png_dir/windows"
run_one windows "$png_dir/windows" - --plan --expected 5,10 --smr 2 --plot power.png
[ "$(cat "$png_dir/windows.status")" = 2 ] && grep -q 'SVG only' "$png_dir/windows.err" &&
  [ ! -e "$png_dir/windows/power.png" ]
report "--plan: a PNG plot is refused with status 2" $? "$(cat "$png_dir/windows.err")"

echo "1..$number"
echo "# pass $passed"
echo "# fail $failed"
[ "$failed" -eq 0 ]
