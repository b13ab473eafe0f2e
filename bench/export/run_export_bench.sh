#!/usr/bin/env bash
# Whole export runs on the 1,000,000-occurrence sample database, and GDAL's
# ogr2ogr writing the same points as the finest shape output.
#
#   bench/export/run_export_bench.sh [BUILD_DIR] [OCCURRENCES]
#
# Needs the build's bin/brindle (sample-db, export) and bin/writers_bench.
# Prints, per run, the wall time and the peak resident memory; the writers'
# own times (writers_bench over as many prepared rows) give the share of
# writing, the rest of a whole run is preparation.
set -euo pipefail

build=${1:-build}
occurrences=${2:-1000000}
brindle="$build/bin/brindle"
bench="$build/bin/writers_bench"
work=$(mktemp -d "${TMPDIR:-/tmp}/brindle-export-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ogr2ogr is only needed here, so gdal-bin is installed here and not by scripts/setup.
if ! command -v ogr2ogr >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends gdal-bin >/dev/null
fi

# Runs a command under /usr/bin/time; prints "label: seconds s, peak KB".
measure() {
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>&1 || {
    echo "$label: failed after $(tail -n 1 "$work/time" | cut -d' ' -f1) s"
    tail -n 3 "$work/out"
    return 0
  }
  read -r seconds kb <"$work/time"
  printf '%-28s %8.2f s  %8d MB\n' "$label:" "$seconds" $((kb / 1024))
}

echo "== whole runs, $occurrences occurrences"
if "$brindle" export --help >/dev/null 2>&1; then
  measure "sample-db" "$brindle" sample-db --out "$work/sample.sqlite" --occurrences "$occurrences"
  common=(--database "$work/sample.sqlite" --report all --grid MTBQQQ --overwrite)
  mkdir -p "$work/dbf"
  measure "dbf finest" "$brindle" export "${common[@]}" --format dbf --mode finest --out "$work/dbf"
  measure "csv finest" "$brindle" export "${common[@]}" --format csv --mode finest --out "$work/finest.csv"
  measure "shp finest" "$brindle" export "${common[@]}" --format shp --mode finest --out "$work/finest.shp"
  measure "shp aggregated" "$brindle" export "${common[@]}" --format shp --mode aggregated --out "$work/agg.shp"
  measure "csv aggregated" "$brindle" export "${common[@]}" --format csv --mode aggregated --out "$work/agg.csv"
  mkdir -p "$work/dbfagg"
  measure "dbf aggregated" "$brindle" export "${common[@]}" --format dbf --mode aggregated --out "$work/dbfagg"
  echo "rows written: finest $(($(wc -l <"$work/finest.csv") - 1)), aggregated $(($(wc -l <"$work/agg.csv") - 1))"
else
  echo "(brindle export is not available in $build: whole runs skipped)"
fi

echo "== writers alone, $occurrences prepared rows"
BRINDLE_BENCH_ROWS=$occurrences "$bench" --benchmark_format=console 2>/dev/null | grep '^BM_'

echo "== finest shapefile: ours against ogr2ogr, same rows"
BRINDLE_BENCH_ROWS=$occurrences "$bench" --points-csv "$work/points.csv"
ours=$(BRINDLE_BENCH_ROWS=$occurrences "$bench" --benchmark_filter='BM_ShapeFinest' \
         --benchmark_format=csv 2>/dev/null | awk -F, '/BM_ShapeFinest/ {print $3 / 1000}')
measure "ogr2ogr" ogr2ogr -f "ESRI Shapefile" "$work/ogr.shp" "$work/points.csv" \
  -oo X_POSSIBLE_NAMES=X -oo Y_POSSIBLE_NAMES=Y -oo KEEP_GEOM_COLUMNS=NO
read -r ogr _ <"$work/time"
printf 'ours %.2f s, ogr2ogr %.2f s, ratio %.2f\n' "$ours" "$ogr" "$(echo "$ours / $ogr" | bc -l)"
