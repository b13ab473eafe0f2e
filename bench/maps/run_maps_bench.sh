#!/usr/bin/env bash
# Brindle's distribution maps against the atlas a QGIS user would make of the
# same squares over the same background (qgis_atlas.py): whole runs, PDF and
# PNG, on a records database of over a thousand taxa.
#
#   bash bench/maps/setup.sh && bash bench/maps/run_maps_bench.sh [BUILD_DIR] [RUNS]
#
# The database (make_db.py) is made once and kept in BUILD_DIR/bench-data/maps.
# The QGIS side reads the aggregated GeoPackage Brindle exports from it. For
# each format the two run in turn, Brindle then QGIS, RUNS times (default 3),
# so that drift of the machine's speed falls on both alike; each ratio is
# taken within its round. Prints medians with min and max, the ratios, the
# pages and the bytes per page. Without --format pdf in this build's brindle
# only the QGIS side is timed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-3}
occurrences=${BRINDLE_MAPS_OCCURRENCES:-300000}
copies=${BRINDLE_MAPS_COPIES:-21}
brindle="$build/bin/brindle"
countries="$root/data/maps/countries.geojson"
laender="$root/data/maps/laender.geojson"
python=/usr/bin/python3  # Debian's, which has the QGIS bindings
data="$build/bench-data/maps"
work=$(mktemp -d "${TMPDIR:-/tmp}/brindle-maps-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

for file in "$countries" "$laender"; do
  [ -f "$file" ] || { echo "missing $file: the map background" >&2; exit 1; }
done
"$python" -c 'import qgis.core' 2>/dev/null || { echo "no QGIS bindings: run bash bench/maps/setup.sh" >&2; exit 1; }

# shellcheck source=../timing.sh
source "$root/bench/timing.sh"

# One whole run: wall, cpu (user + system) seconds and peak KB into the named
# variables; a failed run fails the benchmark with the end of its output.
# shellcheck disable=SC2034 # the results go out through the namerefs
measure() {
  local -n wall_=$1 cpu_=$2 kb_=$3
  shift 3
  if ! /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >"$work/out" 2>&1; then
    echo "failed: $*" >&2
    tail -n 5 "$work/out" >&2
    exit 1
  fi
  local user sys
  read -r wall_ user sys kb_ <"$work/time"
  cpu_=$(echo "$user + $sys" | bc -l)
}

# min-max of the numbers, with the decimals of the printf format $1.
spread() {
  local format=$1
  shift
  printf '%s\n' "$@" | sort -g | awk -v f="$format" 'NR == 1 { lo = $1 } { hi = $1 } END { printf f "-" f, lo, hi }'
}

database="$data/records-$occurrences-$copies.db"
if [ ! -f "$database" ]; then
  mkdir -p "$data"
  echo "making $database"
  "$python" "$here/make_db.py" "$brindle" "$database" --occurrences "$occurrences" --copies "$copies"
fi
squares="$work/squares.gpkg"
common=(--database "$database" --mode aggregated --grid MTBQ --overwrite)
"$brindle" export "${common[@]}" --format gpkg --out "$squares" >/dev/null 2>"$work/err" ||
  { cat "$work/err" >&2; exit 1; }
taxa=$(sqlite3 "$squares" "SELECT COUNT(DISTINCT TLI_KEY) FROM squares")
square_count=$(sqlite3 "$squares" "SELECT COUNT(*) FROM squares")
in_db=$(sqlite3 "$database" "SELECT COUNT(*) FROM Taxon_Occurrence")
echo "database: $in_db occurrences, $taxa taxa with squares, $square_count MTBQ squares" \
  "($(sqlite3 "$squares" "SELECT MIN(n) || ' to ' || MAX(n) FROM (SELECT COUNT(*) n FROM squares GROUP BY TLI_KEY)")" \
  "a taxon); $(nproc) cores; $runs runs each"

# A brindle without the map formats refuses the format as bad usage (exit 2).
with_brindle=1
status=0
"$brindle" export "${common[@]}" --format pdf --out "$work/trial.pdf" >/dev/null 2>"$work/err" || status=$?
if [ "$status" -eq 2 ] && grep -qi pdf "$work/err"; then
  echo "brindle refuses --format pdf, so only the QGIS side is timed:"
  sed -n 1,3p "$work/err"
  with_brindle=0
elif [ "$status" -ne 0 ]; then
  cat "$work/err" >&2
  exit 1
fi

qgis=("$python" "$here/qgis_atlas.py" "$squares" "$countries" "$laender")
pages() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }

# One row: format, side, unit, peak KB, pages, bytes, then RUNS wall and RUNS cpu seconds.
row() {
  local format=$1 side=$2 unit=$3 peak=$4 n_pages=$5 bytes=$6
  shift 6
  local -a walls=("${@:1:runs}") cpus=("${@:runs+1}")
  local wall
  wall=$(median "${walls[@]}")
  printf '%-4s %-8s %8.2f s (%s)  %8.2f s  %5d MB  %5d %-5s  %7d bytes/%-4s  %6.1f ms/%s\n' \
    "$format" "$side" "$wall" "$(spread %.2f "${walls[@]}")" "$(median "${cpus[@]}")" $((peak / 1024)) \
    "$n_pages" "${unit}s" $((bytes / n_pages)) "$unit" "$(echo "1000 * $wall / $n_pages" | bc -l)" "$unit"
}

# bench FORMAT: RUNS rounds of Brindle then QGIS; prints the rows of FORMAT.
bench() {
  local format=$1 bw bc bk qw qc qk b_out q_out
  local -a q_args
  local -a b_wall=() b_cpu=() q_wall=() q_cpu=() ratios=() cpu_ratios=()
  local b_peak=0 q_peak=0
  for ((i = 0; i < runs; i++)); do
    if [ "$format" = pdf ]; then
      b_out="$work/brindle.pdf" q_out="$work/qgis.pdf"
      q_args=(--pdf "$q_out")
    else
      b_out="$work/brindle-png/" q_out="$work/qgis-png"
      rm -rf "$b_out" "$q_out" && mkdir -p "$b_out" "$q_out"
      q_args=(--png "$q_out")
    fi
    if ((with_brindle)); then
      measure bw bc bk "$brindle" export "${common[@]}" --format "$format" --out "$b_out"
      b_wall+=("$bw") b_cpu+=("$bc")
      ((bk > b_peak)) && b_peak=$bk
    fi
    measure qw qc qk "${qgis[@]}" "${q_args[@]}"
    q_wall+=("$qw") q_cpu+=("$qc")
    ((qk > q_peak)) && q_peak=$qk
    if ((with_brindle)); then
      ratios+=("$(echo "$bw / $qw" | bc -l)") cpu_ratios+=("$(echo "$bc / $qc" | bc -l)")
    fi
  done

  # What each side wrote: pages and bytes, from the last round.
  local b_pages q_pages b_bytes q_bytes
  if [ "$format" = pdf ]; then
    q_pages=$(pages "$q_out") q_bytes=$(stat -c %s "$q_out")
    ((with_brindle)) && b_pages=$(pages "$b_out") b_bytes=$(stat -c %s "$b_out")
  else
    q_pages=$(find "$q_out" -name '*.png' | wc -l) q_bytes=$(find "$q_out" -name '*.png' -printf '%s\n' | awk '{ s += $1 } END { print s }')
    ((with_brindle)) && b_pages=$(find "$b_out" -name '*.png' | wc -l) &&
      b_bytes=$(find "$b_out" -name '*.png' -printf '%s\n' | awk '{ s += $1 } END { print s }')
  fi
  local unit=page
  [ "$format" = png ] && unit="file"
  ((with_brindle)) && row "$format" brindle "$unit" "$b_peak" "$b_pages" "$b_bytes" "${b_wall[@]}" "${b_cpu[@]}"
  row "$format" qgis "$unit" "$q_peak" "$q_pages" "$q_bytes" "${q_wall[@]}" "${q_cpu[@]}"
  [ "$q_pages" -eq "$taxa" ] || echo "$format: QGIS wrote $q_pages pages for $taxa taxa" >&2
  if ((with_brindle)); then
    printf '%-4s brindle/qgis wall %.3f (%s), QGIS %.1f times as long; cpu %.3f (%s)\n' "$format" \
      "$(median "${ratios[@]}")" "$(spread %.3f "${ratios[@]}")" "$(echo "1 / $(median "${ratios[@]}")" | bc -l)" \
      "$(median "${cpu_ratios[@]}")" "$(spread %.3f "${cpu_ratios[@]}")"
  fi
}

echo "format side     median wall (min-max)  median cpu  peak  pages        size            time"
bench pdf
bench png
