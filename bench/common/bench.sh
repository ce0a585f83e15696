#!/usr/bin/env bash
# The pieces every load benchmark's run.sh shares: core pinning, a scratch folder cleaned on
# exit with every started process, the Release build, waiting for a port file, stopping a
# process, and reading and summarising RESULT lines. Source it after `set -euo pipefail`:
#   source "$(dirname "$0")/../common/bench.sh"
#   bench_init "one for the server, the rest for the clients"
# bench_init sets: root (the sources), server_core (0), client_cores ("1-<last>"), cores, work
# (a fresh scratch folder) and pids (add every background process to it so that it is killed).

bench_init() {  # why-two-cores
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  cores="$(nproc)"
  if (( cores < 2 )); then echo "needs at least 2 cores ($1)" >&2; exit 1; fi
  server_core=0
  client_cores="1-$((cores - 1))"
  work="$(mktemp -d)"
  pids=()
  trap bench_cleanup EXIT
}

bench_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

bench_build() {  # build-folder target... ; JOBS (default: up to 4) parallel jobs
  local build="$1"; shift
  echo "== building (Release) in $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > "$work/cmake.log"
  cmake --build "$build" --target "$@" -j "${JOBS:-$(( cores > 4 ? 4 : cores ))}" > "$work/build.log"
}

# The servers' link secret, fresh for the run, exported and in an owner-only settings file.
bench_link_secret_config() {  # file
  TP_LINK_SECRET="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
  export TP_LINK_SECRET
  (umask 077 && printf '{"linkSecret": "%s"}\n' "$TP_LINK_SECRET" > "$1")
}

wait_port() {  # file -> the last number in it, once it holds one other than 0 (10 s at most)
  for _ in $(seq 1 500); do
    if [[ -s "$1" ]]; then
      local p; p="$(grep -oE '[0-9]+' "$1" | tail -1)"
      [[ -n "$p" && "$p" != 0 ]] && { echo "$p"; return; }
    fi
    sleep 0.02
  done
  echo "no port in $1" >&2; exit 1
}

stop() { kill -TERM "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

val() { sed -nE "s/.* $2=([^ ]+).*/\1/p" <<< "$1"; }  # line key -> the key's value

values() {  # lines key -> the key's values over the lines, sorted, one a line
  { grep -oE " $2=[^ ]+" <<< "$1" || true; } | cut -d= -f2 | sort -g
}
median() { values "$1" "$2" | awk '{ a[NR] = $1 } END { print NR ? a[int((NR + 1) / 2)] : "-" }'; }
most() { values "$1" "$2" | awk 'END { print NR ? $1 : "-" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "-"; else printf "%.2f", a / b }'; }
