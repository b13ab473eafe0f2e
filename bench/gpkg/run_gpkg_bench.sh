#!/usr/bin/env bash
# GeoPackage export against the shapefile export of the same database: whole
# `brindle export` runs side by side, finest and aggregated, on the
# 1,000,000-occurrence sample database.
#
#   bench/gpkg/run_gpkg_bench.sh [BUILD_DIR] [OCCURRENCES] [ROUNDS]
#
# The runs of a mode alternate (shp, gpkg, shp, gpkg, ...) so that load from
# other work on the machine falls on both alike; each format's best of ROUNDS
# (default 3) counts. Prints the times, the peak memory, the ratio of
# GeoPackage to shapefile (the aim is at most 1.5) and the features written.
# BRINDLE_BENCH_DB=FILE reuses a sample database instead of generating one.
set -euo pipefail

build=${1:-build}
occurrences=${2:-1000000}
rounds=${3:-3}
bench_name=gpkg
source "$(dirname "$0")/../export_pair.sh"

features() { ogrinfo -ro -so -al "$1" 2>/dev/null | awk -F': ' '/^Feature Count/ { print $2 }'; }

printf '%-11s %12s %12s %9s %12s %12s\n' mode "shp s" "gpkg s" ratio "gpkg MB" features
for mode in finest aggregated; do
  alternate_pair "$mode" shp "$work/$mode.shp" gpkg "$work/$mode.gpkg"
  ratio=$(echo "$best_b / $best_a" | bc -l)
  printf '%-11s %12.2f %12.2f %9.2f %12d %12s\n' "$mode" "$best_a" "$best_b" "$ratio" "$peak_b" \
    "$(features "$work/$mode.gpkg")"
done
