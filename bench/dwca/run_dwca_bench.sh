#!/usr/bin/env bash
# Darwin Core Archive export against the CSV export of the same database:
# whole `brindle export` runs side by side, finest and aggregated, on the
# 1,000,000-occurrence sample database.
#
#   bench/dwca/run_dwca_bench.sh [BUILD_DIR] [OCCURRENCES] [ROUNDS]
#
# The runs of a mode alternate (csv, dwca, csv, dwca, ...) so that load from
# other work on the machine falls on both alike; each format's best of ROUNDS
# (default 3) counts. Prints the times, the archive's peak memory, the ratio
# of archive to CSV, the archive's size and the occurrences it holds.
# BRINDLE_BENCH_DB=FILE reuses a sample database instead of generating one.
set -euo pipefail

build=${1:-build}
occurrences=${2:-1000000}
rounds=${3:-3}
bench_name=dwca
source "$(dirname "$0")/../export_pair.sh"

# The lines of occurrence.txt but its header.
occurrences_in() { unzip -p "$1" occurrence.txt | awk 'END { print NR - 1 }'; }

printf '%-11s %10s %10s %8s %12s %12s %12s\n' mode "csv s" "dwca s" ratio "peak MB" "zip MB" occurrences
for mode in finest aggregated; do
  alternate_pair "$mode" csv "$work/$mode.csv" dwca "$work/$mode.zip"
  ratio=$(echo "$best_b / $best_a" | bc -l)
  size=$(echo "$(stat -c %s "$work/$mode.zip") / 1048576" | bc -l)
  printf '%-11s %10.2f %10.2f %8.2f %12d %12.1f %12s\n' "$mode" "$best_a" "$best_b" "$ratio" "$peak_b" \
    "$size" "$(occurrences_in "$work/$mode.zip")"
done
