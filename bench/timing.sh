# Shell helpers the whole-run benchmarks share; sourced, with $work set to the
# benchmark's scratch folder.

# One timed run: wall seconds and peak memory (KB) into the named variables.
timed() {
  local -n seconds_=$1 kb_=$2
  shift 2
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    echo "failed: $*" >&2
    tail -n 3 "$work/err" >&2
    exit 1
  }
  read -r seconds_ kb_ <"$work/time"
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
