#!/usr/bin/env bash
# Whole exports against the floor of this schema: the bare SQLite join that
# reads the same occurrences with their samples, preferred determinations and
# names, written as CSV by the sqlite3 shell.
#
#   bench/speed/run_speed_bench.sh [BUILD_DIR] [RUNS]
#
# On generated sample databases of 100,000, 300,000 and 1,000,000 occurrences
# (kept in BUILD_DIR/bench-data), prints for each size the median wall time of
# RUNS runs (default 3) of the join and of whole `brindle export` runs (CSV,
# finest and aggregated to MTBQQQ), each with the median of its ratios to the
# join run in the same round, the peak memory of each export, and the growth
# from 100,000 to 1,000,000 occurrences.
# Aims: finest at most 1.3 times the join, aggregated at most 1.5 times; growth
# at most 10.5 times; peak memory of a 1,000,000-occurrence run at most 300 MB.
set -euo pipefail

build=${1:-build}
runs=${2:-3}
brindle="$build/bin/brindle"
data="$build/bench-data"
work=$(mktemp -d "${TMPDIR:-/tmp}/brindle-speed-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$data"

# The join the export cannot beat: every preferred determination of every
# occurrence with its sample and its name, as CSV.
join_sql="
.mode csv
.headers on
.output $work/join.csv
SELECT TD.Taxon_List_Item_Key, ITN.Actual_Name, ITN.Common_Name, ITN.Authority,
       S.Spatial_Ref, S.Spatial_Ref_System, S.Lat, S.Long, S.Sample_Key
FROM Taxon_Occurrence XO
JOIN Taxon_Determination TD ON TD.Taxon_Occurrence_Key = XO.Taxon_Occurrence_Key AND TD.Preferred = 1
JOIN Sample S ON S.Sample_Key = XO.Sample_Key
JOIN Index_Taxon_Name ITN ON ITN.Taxon_List_Item_Key = TD.Taxon_List_Item_Key;"

source "$(dirname "$0")/../timing.sh"

declare -A finest aggregated
for occurrences in 100000 300000 1000000; do
  db="$data/sample-$occurrences.sqlite"
  [ -f "$db" ] || "$brindle" sample-db --out "$db" --occurrences "$occurrences" >/dev/null
  # A first read brings the file into the page cache, so every run starts alike.
  cat "$db" >/dev/null

  common=(export --database "$db" --report all --grid MTBQQQ --format csv --overwrite)
  joins=() fins=() aggs=() finRatios=() aggRatios=() finKb=0 aggKb=0
  # The join and both exports in turn, and each export's ratio to the join of
  # its own round: this machine's speed drifts, and it drifts for all three alike.
  for ((i = 0; i < runs; i++)); do
    timed j _ sh -c "sqlite3 -readonly '$db' <<'SQL'
$join_sql
SQL"
    timed f k "$brindle" "${common[@]}" --mode finest --out "$work/finest.csv"
    ((k > finKb)) && finKb=$k
    timed a k "$brindle" "${common[@]}" --mode aggregated --out "$work/aggregated.csv"
    ((k > aggKb)) && aggKb=$k
    joins+=("$j") fins+=("$f") aggs+=("$a")
    finRatios+=("$(echo "$f / $j" | bc -l)") aggRatios+=("$(echo "$a / $j" | bc -l)")
  done
  join=$(median "${joins[@]}")
  finest[$occurrences]=$(median "${fins[@]}")
  aggregated[$occurrences]=$(median "${aggs[@]}")
  echo "== $occurrences occurrences: join $join s ($(($(wc -l <"$work/join.csv") - 1)) rows)"
  printf '   finest     %7.2f s  %5.2f x join  %4d MB  (%d rows)\n' "${finest[$occurrences]}" \
    "$(median "${finRatios[@]}")" $((finKb / 1024)) $(($(wc -l <"$work/finest.csv") - 1))
  printf '   aggregated %7.2f s  %5.2f x join  %4d MB  (%d rows)\n' "${aggregated[$occurrences]}" \
    "$(median "${aggRatios[@]}")" $((aggKb / 1024)) $(($(wc -l <"$work/aggregated.csv") - 1))
done
printf '== growth from 100,000 to 1,000,000 occurrences: finest %.1f x, aggregated %.1f x\n' \
  "$(echo "${finest[1000000]} / ${finest[100000]}" | bc -l)" \
  "$(echo "${aggregated[1000000]} / ${aggregated[100000]}" | bc -l)"
