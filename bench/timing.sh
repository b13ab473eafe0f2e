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

# A throwaway PostgreSQL server in FOLDER from the binaries in BIN: its own
# folder, a Unix socket only, no fsync; run as the postgres user when started
# as root, since the server refuses root. Sets as_server, the prefix that runs
# a server program as that user.
start_throwaway_server() {
  local folder=$1 bin=$2
  as_server=()
  if [ "$(id -u)" -eq 0 ]; then
    as_server=(runuser -u postgres --)
    chown postgres "$folder"
  fi
  chmod 755 "$folder"
  "${as_server[@]}" "$bin/initdb" --no-sync -E UTF8 --locale=C.UTF-8 -A trust -U postgres -D "$folder/data" >/dev/null
  "${as_server[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w \
    -o "-c listen_addresses='' -k $folder -c fsync=off" start >/dev/null
}

# Stops the server start_throwaway_server started in FOLDER; quiet when none runs.
stop_throwaway_server() {
  "${as_server[@]}" "$2/pg_ctl" -D "$1/data" -m fast -w stop >/dev/null 2>&1 || true
}
