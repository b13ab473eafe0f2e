# What a benchmark of two formats' whole exports of one database shares; sourced
# after setting build, occurrences and bench_name. Makes a scratch folder
# ($work, removed on exit), the sample database ($database: BRINDLE_BENCH_DB,
# else one of $occurrences generated there), and gives run and least.

brindle="$build/bin/brindle"
work=$(mktemp -d "${TMPDIR:-/tmp}/brindle-$bench_name-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

database=${BRINDLE_BENCH_DB:-$work/sample.sqlite}
if [ ! -f "$database" ]; then
  echo "sample database: $occurrences occurrences"
  "$brindle" sample-db --out "$database" --occurrences "$occurrences" >/dev/null
fi
common=(--database "$database" --report all --grid MTBQQQ --overwrite)

# One whole run; sets $seconds and $kb, or fails the benchmark with its output.
run() {
  if ! /usr/bin/time -f "%e %M" -o "$work/time" "$brindle" export "${common[@]}" "$@" >"$work/out" 2>&1; then
    echo "failed: brindle export $*" >&2
    tail -n 5 "$work/out" >&2
    exit 1
  fi
  read -r seconds kb <"$work/time"
}

# The smaller of two times.
least() { echo "$1 $2" | awk '{ print ($1 < $2) ? $1 : $2 }'; }
