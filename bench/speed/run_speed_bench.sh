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
# from 100,000 to 1,000,000 occurrences (the median of each round's).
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

sizes=(100000 300000 1000000)
for occurrences in "${sizes[@]}"; do
  db="$data/sample-$occurrences.sqlite"
  [ -f "$db" ] || "$brindle" sample-db --out "$db" --occurrences "$occurrences" >/dev/null
done

# Each round runs every size, and for each size the join and both exports in
# turn: this machine's speed drifts over minutes, and it drifts for all of a
# round alike. Ratios to the join and the growth are taken within a round.
declare -A joins fins aggs finRatios aggRatios finKb aggKb joinRows finRows aggRows round_fin round_agg
finGrowths=() aggGrowths=()
for ((i = 0; i < runs; i++)); do
  for occurrences in "${sizes[@]}"; do
    db="$data/sample-$occurrences.sqlite"
    # Read into the page cache, so every run starts alike.
    cat "$db" >/dev/null
    common=(export --database "$db" --report all --grid MTBQQQ --format csv --overwrite)
    timed j _ sh -c "sqlite3 -readonly '$db' <<'SQL'
$join_sql
SQL"
    timed f fk "$brindle" "${common[@]}" --mode finest --out "$work/finest.csv"
    timed a ak "$brindle" "${common[@]}" --mode aggregated --out "$work/aggregated.csv"
    joins[$occurrences]+=" $j" fins[$occurrences]+=" $f" aggs[$occurrences]+=" $a"
    finRatios[$occurrences]+=" $(echo "$f / $j" | bc -l)" aggRatios[$occurrences]+=" $(echo "$a / $j" | bc -l)"
    ((fk > ${finKb[$occurrences]:-0})) && finKb[$occurrences]=$fk
    ((ak > ${aggKb[$occurrences]:-0})) && aggKb[$occurrences]=$ak
    joinRows[$occurrences]=$(($(wc -l <"$work/join.csv") - 1))
    finRows[$occurrences]=$(($(wc -l <"$work/finest.csv") - 1))
    aggRows[$occurrences]=$(($(wc -l <"$work/aggregated.csv") - 1))
    round_fin[$occurrences]=$f round_agg[$occurrences]=$a
  done
  finGrowths+=("$(echo "${round_fin[1000000]} / ${round_fin[100000]}" | bc -l)")
  aggGrowths+=("$(echo "${round_agg[1000000]} / ${round_agg[100000]}" | bc -l)")
done

for occurrences in "${sizes[@]}"; do
  # shellcheck disable=SC2086 # the lists are words
  echo "== $occurrences occurrences: join $(median ${joins[$occurrences]}) s (${joinRows[$occurrences]} rows)"
  # shellcheck disable=SC2086
  printf '   finest     %7.2f s  %5.2f x join  %4d MB  (%d rows)\n' "$(median ${fins[$occurrences]})" \
    "$(median ${finRatios[$occurrences]})" $((finKb[$occurrences] / 1024)) "${finRows[$occurrences]}"
  # shellcheck disable=SC2086
  printf '   aggregated %7.2f s  %5.2f x join  %4d MB  (%d rows)\n' "$(median ${aggs[$occurrences]})" \
    "$(median ${aggRatios[$occurrences]})" $((aggKb[$occurrences] / 1024)) "${aggRows[$occurrences]}"
done
printf '== growth from 100,000 to 1,000,000 occurrences: finest %.1f x, aggregated %.1f x\n' \
  "$(median "${finGrowths[@]}")" "$(median "${aggGrowths[@]}")"
