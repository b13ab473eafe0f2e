#!/usr/bin/env bash
# Whole exports of large records databases against the bare join of the same
# rows, with and without threads, on SQLite and (when a server can be started)
# PostgreSQL.
#
#   bench/scale/run_scale_bench.sh [BUILD_DIR] [RUNS] [SIZES...] [--dry-run] [--pg-large] [--no-pg]
#
# Sizes default to 1,000,000, 10,000,000 and 30,000,000 occurrences; their
# sample databases are kept in BUILD_DIR/bench-data/scale and reused. For each
# size, RUNS rounds (default 3) each run the join and then the exports (CSV
# finest, CSV aggregated to MTBQ), with --jobs 1 and --jobs of all cores (at
# most 16) when this build's `brindle export` knows --jobs. Prints per run and,
# at the end, a table per size: wall time (median, min-max), the median of the
# ratios to the join of the same round, user+sys time, peak memory and peak
# temporary disk. It asserts nothing. See bench/scale/README.md.
set -euo pipefail

usage() { sed -n '6p' "$0" | sed 's/^# *//'; }

# ---------------------------------------------------------------- arguments

dry_run=0 pg_large=0 pg_wanted=1 positional=()
for arg; do
  case $arg in
    --dry-run) dry_run=1 ;;
    --pg-large) pg_large=1 ;;
    --no-pg) pg_wanted=0 ;;
    -h | --help) usage; exit 0 ;;
    -*) echo "unknown option $arg" >&2; usage >&2; exit 2 ;;
    *) positional+=("$arg") ;;
  esac
done
build=${positional[0]:-build}
runs=${positional[1]:-3}
sizes=("${positional[@]:2}")
((${#sizes[@]})) || sizes=(1000000 10000000 30000000)
for n in "$runs" "${sizes[@]}"; do
  [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "not a positive whole number: $n" >&2; exit 2; }
done
# PostgreSQL loads are slow, so only 1,000,000 by default; the environment
# variable is for a quick try of the server runs with a small sample.
read -ra pg_sizes <<<"${BRINDLE_SCALE_PG_SIZES:-1000000}"
((pg_large)) && pg_sizes+=(10000000)

brindle="$(cd "$build" && pwd)/bin/brindle"
[ -x "$brindle" ] || { echo "no $brindle: build the brindle target first" >&2; exit 1; }
data="$build/bench-data/scale"

# What a database takes on disk, per occurrence: measured on sample-db output
# (about 420 bytes in SQLite, 560 on the server with its indexes), rounded up.
sqlite_bytes_per_occurrence=430
pg_bytes_per_occurrence=600

# ---------------------------------------------------------------- helpers

# `timed` and `median` are the ones every whole-run benchmark shares.
source "$(dirname "$0")/../timing.sh"

minimum() { printf '%s\n' "$@" | sort -g | head -n 1; }
maximum() { printf '%s\n' "$@" | sort -g | tail -n 1; }
# 30000000 -> 30,000,000
grouped() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
gigabytes() { printf '%.2f' "$(echo "$1 / 1000000000" | bc -l)"; }
free_bytes() { df -B1 --output=avail "$1" | tail -n 1 | tr -d ' '; }
# The nearest folder that exists, for df before anything is created.
existing_parent() {
  local dir=$1
  while [ ! -d "$dir" ]; do dir=$(dirname "$dir"); done
  echo "$dir"
}

# The cores the threaded runs use: all of them, at most 16. The single-job
# run is always there; without --jobs in the build the plain run is the only
# one, shown with jobs "-".
export_help=$("$brindle" export --help)
if [[ $export_help == *--jobs* ]]; then
  all_cores=$(nproc)
  ((all_cores > 16)) && all_cores=16
  jobs_list=(1)
  ((all_cores > 1)) && jobs_list+=("$all_cores")
  jobs_note="--jobs 1 and --jobs $all_cores"
else
  jobs_list=("")
  jobs_note="--jobs not supported by this build: plain runs only"
fi

# The join the export cannot beat, as in bench/speed/run_speed_bench.sh: every
# preferred determination of every occurrence with its sample and its name.
# On one line, because psql's \copy takes the query on its own line.
join_select="SELECT TD.Taxon_List_Item_Key, ITN.Actual_Name, ITN.Common_Name, ITN.Authority, \
S.Spatial_Ref, S.Spatial_Ref_System, S.Lat, S.Long, S.Sample_Key \
FROM Taxon_Occurrence XO \
JOIN Taxon_Determination TD ON TD.Taxon_Occurrence_Key = XO.Taxon_Occurrence_Key AND TD.Preferred = 1 \
JOIN Sample S ON S.Sample_Key = XO.Sample_Key \
JOIN Index_Taxon_Name ITN ON ITN.Taxon_List_Item_Key = TD.Taxon_List_Item_Key"

# ---------------------------------------------------------------- scratch and cleanup

work="" pg_folder="" pg_started=0 sampler=""
cleanup() {
  # A failed run leaves its temporary-disk sampler behind: stop it by its id.
  if [ -n "$sampler" ]; then kill "$sampler" 2>/dev/null || true; fi
  if ((pg_started)); then
    stop_throwaway_server "$pg_folder" "$pg_bin"
  fi
  [ -n "$pg_folder" ] && rm -rf "$pg_folder"
  [ -n "$work" ] && rm -rf "$work"
  return 0
}
trap cleanup EXIT

# The scratch folder lies beside the databases, so that one free-space check
# covers the database, the join's CSV, the export's output and its temporary
# files.
make_work() {
  mkdir -p "$data"
  work=$(mktemp -d "$data/run.XXXXXX")
}

# ---------------------------------------------------------------- peak temporary disk

# Bytes in the folders (missing ones count nothing): their files, and the
# files in them that some process still holds open after deleting them. SQLite
# deletes each temporary file as soon as it has opened it, so du alone never
# sees a spilled sort or temporary table; /proc/PID/fd still does.
folder_bytes() {
  local listed open_deleted
  listed=$(du -sbc "$@" 2>/dev/null | tail -n 1 | cut -f 1) || true
  open_deleted=$(for folder; do
    find /proc/[0-9]*/fd -lname "$folder/* (deleted)" 2>/dev/null
  done | xargs -r stat -L -c '%i %s' 2>/dev/null | sort -u | awk '{s += $2} END {print s + 0}') || true
  echo $((${listed:-0} + ${open_deleted:-0}))
}

# Samples the folders every 0.2 s until the stop file appears, then writes the
# largest growth over their size at the start into the result file. A stop file
# rather than a signal, so the last figure is always written whole.
sample_temp() {
  local stop=$1 result=$2 base now peak=0
  shift 2
  base=$(folder_bytes "$@")
  while [ ! -e "$stop" ]; do
    now=$(folder_bytes "$@")
    if ((now - base > peak)); then peak=$((now - base)); fi
    sleep 0.2
  done
  echo "$peak" >"$result"
}

# ---------------------------------------------------------------- server CPU

# The CPU time of a PostgreSQL server's backends: each backend is a child of
# the postmaster, and once it exits and is reaped its user and system time add
# to the postmaster's children's times (fields 16 and 17 of /proc/PID/stat,
# with its own in 14 and 15), in clock ticks.
server_pid=""
server_ticks() { awk '{print $14 + $15 + $16 + $17}' "/proc/$server_pid/stat"; }
# Waits (at most 2 s) until the postmaster has no more children than before
# the run, so that the run's backend has been reaped and counted.
wait_backends_gone() {
  local before=$1 i
  for ((i = 0; i < 20; i++)); do
    (($(pgrep -P "$server_pid" | wc -l) <= before)) && return 0
    sleep 0.1
  done
}

# ---------------------------------------------------------------- one measured run

# Runs a command with SQLITE_TMPDIR and TMPDIR on a fresh folder of its own and
# sets m_wall, m_kb (from `timed`), m_cpu (user + system seconds, from an inner
# /usr/bin/time: `timed` keeps only wall and memory) and m_temp (peak bytes in
# that folder, and in the server's temporary folder when one is set). With a
# server, m_cpu adds the time its backends spent on the run.
server_temp="" m_wall=0 m_kb=0 m_cpu=0 m_temp=0
measure() {
  local tmp user sys ticks children
  if [ -n "$server_pid" ]; then
    children=$(pgrep -P "$server_pid" | wc -l)
    ticks=$(server_ticks)
  fi
  tmp=$(mktemp -d "$work/tmp.XXXXXX")
  rm -f "$work/stop"
  sample_temp "$work/stop" "$work/peak" "$tmp" ${server_temp:+"$server_temp"} &
  sampler=$!
  timed m_wall m_kb env SQLITE_TMPDIR="$tmp" TMPDIR="$tmp" /usr/bin/time -f "%U %S" -o "$work/cpu" "$@"
  touch "$work/stop"
  wait "$sampler"
  sampler=""
  read -r user sys <"$work/cpu"
  m_cpu=$(echo "$user + $sys" | bc -l)
  if [ -n "$server_pid" ]; then
    wait_backends_gone "$children"
    m_cpu=$(echo "$m_cpu + ($(server_ticks) - $ticks) / $(getconf CLK_TCK)" | bc -l)
  fi
  read -r m_temp <"$work/peak"
  rm -rf "$tmp"
}

# The join as CSV into $work/join.csv: the sqlite3 shell for a file, psql's
# \copy to standard output, redirected, for a server.
run_join() {
  local source=$1
  if [[ $source == postgresql://* ]]; then
    # shellcheck disable=SC2016 # the inner shell expands its own arguments
    measure sh -c '"$1" -X -q -d "$2" -c "$3" >"$4"' psql "$pg_psql" "$source" \
      "\\copy ($join_select) TO STDOUT WITH (FORMAT csv, HEADER)" "$work/join.csv"
  else
    printf '.mode csv\n.headers on\n.output %s\n%s;\n' "$work/join.csv" "$join_select" >"$work/join.sql"
    measure sqlite3 -readonly "$source" ".read $work/join.sql"
  fi
}

# One export into $work/out/export.csv; MODE is finest or MTBQ (aggregated).
export_args() {
  local source=$1 mode=$2 jobs=$3 args
  args=(export --database "$source" --report all --format csv --overwrite --out "$work/out/export.csv")
  if [ "$mode" = finest ]; then args+=(--mode finest --grid MTBQQQ); else args+=(--mode aggregated --grid "$mode"); fi
  [ -n "$jobs" ] && args+=(--jobs "$jobs")
  printf '%s\n' "${args[@]}"
}
run_export() {
  local args
  mapfile -t args < <(export_args "$@")
  rm -rf "$work/out"
  mkdir -p "$work/out"
  measure "$brindle" "${args[@]}"
}

rows_of() { echo $(($(wc -l <"$1") - 1)); }

# ---------------------------------------------------------------- figures

# Per key "LABEL|MODE|JOBS": lists of walls, cpu times and ratios, the largest
# memory and temporary disk, the rows; `order` keeps the keys as first seen.
declare -A walls cpus ratios peak_kb peak_temp rows
order=()
record() {
  local key="$1|$2|$3" row_count=$4 ratio=$5
  if [ -z "${walls[$key]+set}" ]; then
    order+=("$key")
    peak_kb[$key]=0 peak_temp[$key]=0
  fi
  walls[$key]+=" $m_wall" cpus[$key]+=" $m_cpu" ratios[$key]+=" $ratio" rows[$key]=$row_count
  if ((m_kb > peak_kb[$key])); then peak_kb[$key]=$m_kb; fi
  if ((m_temp > peak_temp[$key])); then peak_temp[$key]=$m_temp; fi
  printf '   %-10s jobs %-3s %8.2f s  %5.2f x join  cpu %8.2f s  %5d MB  temp %s GB\n' \
    "$2" "$3" "$m_wall" "$ratio" "$m_cpu" $((m_kb / 1024)) "$(gigabytes "$m_temp")"
}

print_table() {
  local label=$1 title=$2 key mode jobs
  echo
  echo "== $title"
  printf '   %12s | %-10s | %4s | %-26s | %13s | %10s | %7s | %7s\n' \
    rows mode jobs "wall s (median, min-max)" "ratio to join" "user+sys s" "peak MB" "temp GB"
  for key in "${order[@]}"; do
    [[ $key == "$label|"* ]] || continue
    IFS='|' read -r _ mode jobs <<<"$key"
    # shellcheck disable=SC2086 # the lists are words
    printf '   %12s | %-10s | %4s | %8.2f (%7.2f-%7.2f) | %11.2f x | %10.2f | %7d | %7s\n' \
      "$(grouped "${rows[$key]}")" "$mode" "$jobs" \
      "$(median ${walls[$key]})" "$(minimum ${walls[$key]})" "$(maximum ${walls[$key]})" \
      "$(median ${ratios[$key]})" "$(median ${cpus[$key]})" $((peak_kb[$key] / 1024)) \
      "$(gigabytes "${peak_temp[$key]}")"
  done
}

# One round on one database: the join, then every export right after it, so
# that drift in the machine's speed falls on all of them alike; each export's
# ratio is to this round's join.
run_round() {
  local label=$1 source=$2 join_wall jobs mode
  run_join "$source"
  join_wall=$m_wall
  record "$label" join - "$(rows_of "$work/join.csv")" 1
  rm -f "$work/join.csv"
  for jobs in "${jobs_list[@]}"; do
    for mode in finest MTBQ; do
      run_export "$source" "$mode" "$jobs"
      record "$label" "$mode" "${jobs:--}" "$(rows_of "$work/out/export.csv")" "$(echo "$m_wall / $join_wall" | bc -l)"
      rm -rf "$work/out"
    done
  done
}

# ---------------------------------------------------------------- databases

# Room for a size: three times its expected database, less what an earlier
# run has already written of it. Sets `need` and `free`; true when it fits.
room_for() {
  local occurrences=$1 per=$2 folder=$3 existing=${4:-0}
  need=$((3 * occurrences * per - existing))
  free=$(free_bytes "$(existing_parent "$folder")")
  ((free >= need))
}

# Sets `db` to the sample database of that size, made when missing, or to
# nothing when the disk has no room for it.
ensure_sqlite() {
  local occurrences=$1 existing=0 unfinished seconds kb
  db="$data/sample-$occurrences.sqlite"
  [ -f "$db" ] && existing=$(stat -c %s "$db")
  if ! room_for "$occurrences" "$sqlite_bytes_per_occurrence" "$data" "$existing"; then
    echo "== skipping $(grouped "$occurrences") occurrences: needs $(gigabytes "$need") GB free" \
      "(3 x the database's ~$(gigabytes $((occurrences * sqlite_bytes_per_occurrence))) GB, less what exists)," \
      "only $(gigabytes "$free") GB free"
    db=""
    return 0
  fi
  if [ -f "$db" ]; then
    echo "== $(grouped "$occurrences") occurrences: reusing $db ($(gigabytes "$existing") GB)"
    return 0
  fi
  # Written under another name and renamed when whole, so that an interrupted
  # generation is never taken for a finished database.
  unfinished="$data/sample-$occurrences.unfinished.sqlite"
  rm -f "$unfinished"*
  timed seconds kb "$brindle" sample-db --out "$unfinished" --occurrences "$occurrences"
  mv "$unfinished" "$db"
  printf '== %s occurrences: generated %s in %.1f s (%s occurrences/s, %s GB, %d MB peak)\n' \
    "$(grouped "$occurrences")" "$db" "$seconds" "$(grouped "$(echo "$occurrences / $seconds" | bc)")" \
    "$(gigabytes "$(stat -c %s "$db")")" $((kb / 1024))
}

# ---------------------------------------------------------------- PostgreSQL

# The newest server of the Debian packages, as bench/postgres and the tests
# use; else initdb and pg_ctl on the PATH.
find_pg() {
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1) || true
  if [ -z "$pg_bin" ] || [ ! -x "$pg_bin/initdb" ]; then
    pg_bin=""
    if command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
      pg_bin=$(dirname "$(readlink -f "$(command -v initdb)")")
    fi
  fi
  [ -n "$pg_bin" ] && [ -x "$pg_bin/pg_ctl" ] || return 1
  pg_psql="$pg_bin/psql"
  [ -x "$pg_psql" ] || pg_psql=$(command -v psql) || return 1
}

# A throwaway server, as bench/postgres starts one (bench/timing.sh).
start_pg() {
  pg_folder=$(mktemp -d "${TMPDIR:-/tmp}/brindle-scale-pg.XXXXXX")
  start_throwaway_server "$pg_folder" "$pg_bin"
  pg_started=1
  # Sorts and hashes that spill write here; sampled with the client's folder.
  server_temp="$pg_folder/data/base/pgsql_tmp"
  server_pid=$(head -n 1 "$pg_folder/data/postmaster.pid")
}
pg_uri() { echo "postgresql:///records_$1?host=$pg_folder&user=postgres"; }

# Loads one sample onto the server; sets `uri`, or nothing without room.
load_pg() {
  local occurrences=$1 seconds kb bytes
  uri=""
  if ! room_for "$occurrences" "$pg_bytes_per_occurrence" "$pg_folder"; then
    echo "== skipping PostgreSQL $(grouped "$occurrences"): needs $(gigabytes "$need") GB free, only $(gigabytes "$free") GB"
    return 0
  fi
  "${as_server[@]}" "$pg_psql" -X -q -h "$pg_folder" -U postgres -d postgres -c "CREATE DATABASE records_$occurrences" >/dev/null
  uri=$(pg_uri "$occurrences")
  timed seconds kb "$brindle" sample-db --out "$uri" --occurrences "$occurrences"
  bytes=$("$pg_psql" -X -qtA -d "$uri" -c "SELECT pg_database_size(current_database())")
  # Statistics for the planner, as a server that has been running a while has.
  "$pg_psql" -X -q -d "$uri" -c "VACUUM ANALYZE" >/dev/null
  printf '== PostgreSQL %s occurrences: loaded in %.1f s (%s occurrences/s, %s GB on the server)\n' \
    "$(grouped "$occurrences")" "$seconds" "$(grouped "$(echo "$occurrences / $seconds" | bc)")" "$(gigabytes "$bytes")"
}

# ---------------------------------------------------------------- dry run

dry_run_plan() {
  local occurrences db existing jobs mode
  echo "== dry run: $(nproc) cores; $jobs_note; $runs rounds"
  for occurrences in "${sizes[@]}"; do
    db="$data/sample-$occurrences.sqlite" existing=0
    [ -f "$db" ] && existing=$(stat -c %s "$db")
    if ! room_for "$occurrences" "$sqlite_bytes_per_occurrence" "$data" "$existing"; then
      echo "$(grouped "$occurrences"): would skip, needs $(gigabytes "$need") GB free, $(gigabytes "$free") GB free"
      continue
    fi
    if ((existing)); then
      echo "$(grouped "$occurrences"): would reuse $db"
    else
      echo "$(grouped "$occurrences"): would generate $db (~$(gigabytes $((occurrences * sqlite_bytes_per_occurrence))) GB;" \
        "$(gigabytes "$need") GB needed, $(gigabytes "$free") GB free)"
    fi
    # Shown as a name: a dry run makes no scratch folder.
    # shellcheck disable=SC2016
    work='$work'
    echo "   each round: sqlite3 -readonly $db  <join as CSV>"
    for jobs in "${jobs_list[@]}"; do
      for mode in finest MTBQ; do
        echo "   each round: brindle $(export_args "$db" "$mode" "$jobs" | tr '\n' ' ')"
      done
    done
    work=""
  done
  if ((pg_wanted)) && find_pg; then
    echo "PostgreSQL ($pg_bin): would load $(for n in "${pg_sizes[@]}"; do printf '%s ' "$(grouped "$n")"; done)onto a throwaway server," \
      "then psql \\copy of the join and the same exports"
  else
    echo "PostgreSQL: would not run (--no-pg, or no initdb/pg_ctl)"
  fi
}

# ---------------------------------------------------------------- main

if ((dry_run)); then
  dry_run_plan
  exit 0
fi

make_work
echo "== $(nproc) cores; $jobs_note; median of $runs rounds; machine load now: $(cut -d ' ' -f 1-3 /proc/loadavg)"

done_labels=() done_titles=()
for occurrences in "${sizes[@]}"; do
  ensure_sqlite "$occurrences"
  [ -n "$db" ] || continue
  label="sqlite $occurrences"
  for ((round = 1; round <= runs; round++)); do
    echo "-- SQLite $(grouped "$occurrences"), round $round of $runs"
    # Read into the page cache, so every round starts alike.
    cat "$db" >/dev/null
    run_round "$label" "$db"
  done
  done_labels+=("$label") done_titles+=("$(grouped "$occurrences") occurrences, SQLite ($db)")
done

if ! ((pg_wanted)); then
  echo "== PostgreSQL: left out (--no-pg)"
elif ! find_pg; then
  echo "== PostgreSQL: left out, no initdb and pg_ctl found"
else
  start_pg
  for occurrences in "${pg_sizes[@]}"; do
    load_pg "$occurrences"
    [ -n "$uri" ] || continue
    label="pg $occurrences"
    for ((round = 1; round <= runs; round++)); do
      echo "-- PostgreSQL $(grouped "$occurrences"), round $round of $runs"
      run_round "$label" "$uri"
    done
    done_labels+=("$label") done_titles+=("$(grouped "$occurrences") occurrences, PostgreSQL (join: psql \\copy to a file)")
  done
fi

for i in "${!done_labels[@]}"; do
  print_table "${done_labels[$i]}" "${done_titles[$i]}"
done
echo
echo "== aims: with all cores at most 0.5 x the join at 1M and 10M; 30M aggregated MTBQ within 180 s;" \
  "peak memory of one job at most 400 MB; PostgreSQL with all cores at most 1.5 x its COPY join"
echo "   (user+sys is the client's, for PostgreSQL plus the server's backends; peak MB is the client's; temp GB is the run's own SQLITE_TMPDIR/TMPDIR, plus the server's pgsql_tmp for PostgreSQL)"
