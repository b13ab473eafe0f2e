# What a benchmark of two formats' whole exports of one database shares; sourced
# after setting build, occurrences and bench_name. Makes a scratch folder
# ($work, removed on exit), the sample database ($database: BRINDLE_BENCH_DB,
# else one of $occurrences generated there), and gives run, least and
# alternate_pair.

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

# The runs of one mode, alternating between two formats ($rounds each):
#   alternate_pair MODE FORMAT_A OUT_A FORMAT_B OUT_B
# sets $best_a and $best_b, each format's best time, and $peak_b, the peak
# memory in MB of B's last run.
alternate_pair() {
  local mode=$1 format_a=$2 out_a=$3 format_b=$4 out_b=$5 i
  best_a=999999
  best_b=999999
  for ((i = 1; i <= rounds; i++)); do
    run --format "$format_a" --mode "$mode" --out "$out_a"
    best_a=$(least "$best_a" "$seconds")
    run --format "$format_b" --mode "$mode" --out "$out_b"
    best_b=$(least "$best_b" "$seconds")
    peak_b=$((kb / 1024))
  done
}
