#!/usr/bin/env bash
# The back end's benchmark: an authenticated read (GetUserDetails) and a ledger write (entry-fee
# debit on the table server's API) at 64 and 256 kept-alive connections, on tp-backend and on a
# reference peer written with express and better-sqlite3 (installed here with npm) that serves
# the same two endpoints over a copy of the same database. Each server is pinned to one core,
# the load driver runs on the others; figures are requests per server CPU-second, p50 and p99.
#   bench/backend/run.sh [build-folder]     (default: build-bench next to the sources)
# Environment: SECONDS_PER_RUN (10), USERS (256), ROUNDS (3; the median of each figure is shown).
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-bench}"
seconds="${SECONDS_PER_RUN:-10}"
users="${USERS:-256}"
rounds="${ROUNDS:-3}"
cores="$(nproc)"
if (( cores < 2 )); then echo "needs at least 2 cores (one for the server, the rest for the driver)" >&2; exit 1; fi
server_core=0
driver_cores="1-$(( cores > 5 ? 4 : cores - 1 ))"
driver_threads="$(( cores > 5 ? 4 : cores - 1 ))"
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

echo "== building (Release) in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > "$work/cmake.log"
cmake --build "$build" --target tp-backend tp-backend-load -j "${JOBS:-4}" > "$work/build.log"
echo "== installing the reference peer's packages with npm"
(cd "$root/bench/backend/reference" && npm install --no-audit --no-fund --silent > "$work/npm.log")

backend="$build/apps/backend/tp-backend"
driver="$build/bench/backend/tp-backend-load"
TP_SERVER_SECRET="$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')"
export TP_SERVER_SECRET
(umask 077 && printf '{"serverSecret": "%s"}\n' "$TP_SERVER_SECRET" > "$work/backend.json")

wait_port() {  # file -> port
  for _ in $(seq 1 500); do
    if [[ -s "$1" ]]; then cat "$1"; return; fi
    sleep 0.02
  done
  echo "no port in $1" >&2; exit 1
}
stop() { kill -TERM "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

echo "== seeding $users players with a deposit each"
mkdir -p "$work/seed"
"$backend" --config "$work/backend.json" --port 0 --port-file "$work/seed.port" --data-folder "$work/seed" \
  --otp-codes-per-address-per-hour 100000 --log-level warn > "$work/seed.log" 2>&1 &
seed_pid=$!; pids+=("$seed_pid")
"$driver" setup --port "$(wait_port "$work/seed.port")" --outbox "$work/seed/otp-outbox.txt" --users "$users" \
  --out "$work/users.txt"
stop "$seed_pid"

start_server() {  # ours|reference -> sets server_pid server_port
  local name="$1"
  rm -rf "$work/$name"; mkdir -p "$work/$name"; rm -f "$work/$name.port"
  cp "$work/seed/backend.sqlite" "$work/$name/backend.sqlite"
  cp "$work/seed/backend.sqlite.key" "$work/$name/backend.sqlite.key"
  if [[ $name == ours ]]; then
    taskset -c "$server_core" "$backend" --config "$work/backend.json" --port 0 --port-file "$work/$name.port" \
      --data-folder "$work/$name" --worker-threads 1 --log-level warn --server-api-requests-per-second 0 \
      > "$work/$name.log" 2>&1 &  # the reference has no request limit: measure both without
  else
    (cd "$root/bench/backend/reference" && exec taskset -c "$server_core" node server.js "$work/$name/backend.sqlite" \
      "$work/$name.port") > "$work/$name.log" 2>&1 &
  fi
  server_pid=$!; pids+=("$server_pid")
  server_port="$(wait_port "$work/$name.port")"
}

results=""
for round in $(seq 1 "$rounds"); do
  for name in ours reference; do
    for kind in read write; do
      for connections in 64 256; do
        start_server "$name"
        line="$(taskset -c "$driver_cores" "$driver" run --port "$server_port" --pid "$server_pid" --kind "$kind" \
          --connections "$connections" --seconds "$seconds" --users "$work/users.txt" --threads "$driver_threads" \
          --tag "r${round}" | grep RESULT)"
        stop "$server_pid"
        echo "$name $line"
        results+="$name $line"$'\n'
      done
    done
  done
done

median() {  # server kind connections key
  grep "^$1 " <<< "$results" | grep " kind=$2 connections=$3 " | grep -oE " $4=[^ ]+" | cut -d= -f2 | sort -g |
    awk '{ a[NR] = $1 } END { print NR ? a[int((NR + 1) / 2)] : "-" }'
}
most() {  # the largest value over the rounds (failures: any round counts)
  grep "^$1 " <<< "$results" | grep " kind=$2 connections=$3 " | grep -oE " $4=[^ ]+" | cut -d= -f2 | sort -g | tail -1
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "-"; else printf "%.2f", a / b }'; }

echo
echo "== figures (median of $rounds rounds; server pinned to core $server_core, driver on $driver_cores)"
printf "%-22s %12s %12s %8s %10s %10s %8s %8s %8s\n" "endpoint" "ours/cpu-s" "ref/cpu-s" "x" "ours p50" "ours p99" \
  "ref p99" "p99 ratio" "failed"
for kind in read write; do
  for connections in 64 256; do
    a="$(median ours $kind $connections per_cpu_s)"; b="$(median reference $kind $connections per_cpu_s)"
    p50="$(median ours $kind $connections p50_ms)"; p99="$(median ours $kind $connections p99_ms)"
    rp99="$(median reference $kind $connections p99_ms)"
    failed="$(( $(most ours $kind $connections failed) + $(most reference $kind $connections failed) ))"
    printf "%-22s %12s %12s %8s %10s %10s %8s %8s %8s\n" "$kind x$connections" "$a" "$b" "$(ratio "$a" "$b")" \
      "$p50" "$p99" "$rp99" "$(ratio "$p99" "$rp99")" "$failed"
  done
done
echo "goals: x >= 3.00, p99 ratio <= 0.50, failed 0"
