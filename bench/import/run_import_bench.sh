#!/usr/bin/env bash
# brindle import of a GBIF simple CSV download against the floor of reading
# the same file into SQLite: the sqlite3 shell's `.mode tabs` and `.import`
# into one table.
#
#   bench/import/run_import_bench.sh [BUILD_DIR] [RUNS] [ROWS]
#
# Generates (once, kept in BUILD_DIR/bench-data/import) a download of ROWS
# occurrences (default 1,000,000; 50 columns, about 470 bytes a row), then
# runs the two in turn RUNS times (default 3): each round the .import, then
# the import into a new records database. Prints each one's median wall time
# with its min and max, the median of the rounds' ratios, and the peak memory
# (maximum resident set size, from /usr/bin/time -v) of each.
# Aims: the import at most 3 times the .import; its peak memory flat in the
# number of rows and at most 300 MB.
set -euo pipefail

build=${1:-build}
runs=${2:-3}
rows=${3:-1000000}
brindle="$build/bin/brindle"
data="$build/bench-data/import"
csv="$data/gbif-$rows.csv"
work=$(mktemp -d "${TMPDIR:-/tmp}/brindle-import-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$data"
[ -f "$csv" ] || python3 "$(dirname "$0")/make_gbif_csv.py" "$rows" >"$csv"

# One run under /usr/bin/time -v: its wall seconds and peak memory (KB) into the named variables.
timed_v() {
  local -n seconds_=$1 kb_=$2
  shift 2
  /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    echo "failed: $*" >&2
    tail -n 3 "$work/err" >&2
    exit 1
  }
  kb_=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  seconds_=$(awk -F': ' '/Elapsed \(wall clock\)/ {
    n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time")
}

stats() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {printf "%.2f s (%.2f to %.2f)", a[int((NR + 1) / 2)], a[1], a[NR]}'; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

plain=() imports=() ratios=() plainKb=0 importKb=0
for ((i = 0; i < runs; i++)); do
  # Read into the page cache, so every run starts alike.
  cat "$csv" >/dev/null
  rm -f "$work/plain.db" "$work/records.db"
  timed_v p pk sqlite3 "$work/plain.db" -cmd ".mode tabs" ".import $csv occurrences"
  timed_v b bk "$brindle" import --addin-path "$build/addin" --from "$csv" --out "$work/records.db"
  plain+=("$p") imports+=("$b") ratios+=("$(echo "$b / $p" | bc -l)")
  ((pk > plainKb)) && plainKb=$pk
  ((bk > importKb)) && importKb=$bk
done

echo "== $rows rows of $(basename "$csv") ($(($(stat -c %s "$csv") / 1048576)) MB), $runs rounds"
printf '   sqlite3 .import  %s  %4d MB\n' "$(stats "${plain[@]}")" $((plainKb / 1024))
printf '   brindle import   %s  %4d MB\n' "$(stats "${imports[@]}")" $((importKb / 1024))
printf '   ratio            %.2f x (median of the rounds)\n' "$(median "${ratios[@]}")"
sqlite3 "$work/records.db" "SELECT COUNT(*) || ' occurrences imported' FROM Taxon_Occurrence"
