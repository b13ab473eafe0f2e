#!/usr/bin/env bash
# Whole exports from a PostgreSQL server against the same from SQLite.
#
#   bench/postgres/run_postgres_bench.sh [BUILD_DIR] [RUNS] [OCCURRENCES]
#
# Starts a PostgreSQL server of its own (initdb and pg_ctl of the Debian
# package, in a temporary folder, a Unix socket only; run as the postgres user
# when started as root), writes the same sample (OCCURRENCES, default
# 1,000,000, seed 1) into an SQLite file (kept in BUILD_DIR/bench-data) and
# into a server database, and runs the same exports against both in turn:
# CSV finest and aggregated to MTBQQQ, and dBase aggregated to MTBQQ. Prints
# the median wall time of RUNS runs (default 3) of each, the ratio of the
# server's to SQLite's, the peak memory of the client, and whether the files
# are the same. Aim: at most 1.5 times SQLite's time.
set -euo pipefail

build=${1:-build}
runs=${2:-3}
occurrences=${3:-1000000}
brindle="$(cd "$build" && pwd)/bin/brindle"
data="$build/bench-data"
mkdir -p "$data"

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "No PostgreSQL server under /usr/lib/postgresql (scripts/setup installs it)" >&2; exit 1; }

source "$(dirname "$0")/../timing.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/brindle-pg-bench.XXXXXX")
as_server=()
stop() {
  stop_throwaway_server "$work" "$bin"
  rm -rf "$work"
}
trap stop EXIT

start_throwaway_server "$work" "$bin"
uri="postgresql:///records?host=$work&user=postgres"
"${as_server[@]}" "$bin/psql" -h "$work" -U postgres -d postgres -qc "CREATE DATABASE records" >/dev/null

file="$data/sample-$occurrences.sqlite"
[ -f "$file" ] || "$brindle" sample-db --out "$file" --occurrences "$occurrences" >/dev/null
"$brindle" sample-db --out "$uri" --occurrences "$occurrences" >/dev/null
cat "$file" >/dev/null

echo "== $occurrences occurrences, median of $runs runs each, SQLite and PostgreSQL in turn"
for export in "csv finest MTBQQQ" "csv aggregated MTBQQQ" "dbf aggregated MTBQQ"; do
  read -r format mode grid <<<"$export"
  out_file="$work/file-$format-$mode" out_server="$work/server-$format-$mode"
  if [ "$format" = dbf ]; then mkdir -p "$out_file" "$out_server"; else out_file+=".$format" out_server+=".$format"; fi
  common=(export --report all --format "$format" --mode "$mode" --grid "$grid" --overwrite)
  lite=() pg=() ratios=() liteKb=0 pgKb=0
  # In turn, so that a machine whose speed drifts slows both alike.
  for ((i = 0; i < runs; i++)); do
    timed s k "$brindle" "${common[@]}" --database "$file" --out "$out_file"
    lite+=("$s")
    ((k > liteKb)) && liteKb=$k
    timed t k "$brindle" "${common[@]}" --database "$uri" --out "$out_server"
    pg+=("$t")
    ((k > pgKb)) && pgKb=$k
    ratios+=("$(echo "$t / $s" | bc -l)")
  done
  same=same
  if [ "$format" = dbf ]; then
    for f in "$out_file"/*.DBF; do
      cmp -s <(tail -c +5 "$f") <(tail -c +5 "$out_server/$(basename "$f")") || same=DIFFERENT
    done
  else
    cmp -s "$out_file" "$out_server" || same=DIFFERENT
  fi
  printf '   %-3s %-10s %-6s  SQLite %7.2f s %4d MB   PostgreSQL %7.2f s %4d MB   %4.2f x (median of pairs)   files %s\n' \
    "$format" "$mode" "$grid" "$(median "${lite[@]}")" $((liteKb / 1024)) "$(median "${pg[@]}")" $((pgKb / 1024)) \
    "$(median "${ratios[@]}")" "$same"
done
