#!/usr/bin/env bash
# The back end's benchmark: an authenticated read (GetUserDetails) and a ledger write (entry-fee
# debit on the table server's API) at 64 and 256 kept-alive connections, on tp-backend and on a
# reference peer written with express and better-sqlite3 (installed here with npm) that serves
# the same two endpoints over a copy of the same database. Each server is pinned to one core,
# the load driver runs on the others; figures are requests per server CPU-second, p50 and p99.
#   bench/backend/run.sh [build-folder]     (default: build-bench next to the sources)
# Environment: SECONDS_PER_RUN (10), USERS (256), ROUNDS (3; the median of each figure is shown).
set -euo pipefail

source "$(dirname "$0")/../common/bench.sh"
bench_init "one for the server, the rest for the driver"
build="${1:-$root/build-bench}"
seconds="${SECONDS_PER_RUN:-10}"
users="${USERS:-256}"
rounds="${ROUNDS:-3}"
driver_cores="1-$(( cores > 5 ? 4 : cores - 1 ))"
driver_threads="$(( cores > 5 ? 4 : cores - 1 ))"

bench_build "$build" tp-backend tp-backend-load
echo "== installing the reference peer's packages with npm"
(cd "$root/bench/backend/reference" && npm install --no-audit --no-fund --silent > "$work/npm.log")

backend="$build/apps/backend/tp-backend"
driver="$build/bench/backend/tp-backend-load"
TP_SERVER_SECRET="$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')"
export TP_SERVER_SECRET
(umask 077 && printf '{"serverSecret": "%s"}\n' "$TP_SERVER_SECRET" > "$work/backend.json")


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

runs() { grep "^$1 " <<< "$results" | grep " kind=$2 connections=$3 " || true; }  # server kind connections -> lines

echo
echo "== figures (median of $rounds rounds; server pinned to core $server_core, driver on $driver_cores)"
printf "%-22s %12s %12s %8s %10s %10s %8s %8s %8s\n" "endpoint" "ours/cpu-s" "ref/cpu-s" "x" "ours p50" "ours p99" \
  "ref p99" "p99 ratio" "failed"
for kind in read write; do
  for connections in 64 256; do
    ours="$(runs ours $kind $connections)"; reference="$(runs reference $kind $connections)"
    a="$(median "$ours" per_cpu_s)"; b="$(median "$reference" per_cpu_s)"
    p50="$(median "$ours" p50_ms)"; p99="$(median "$ours" p99_ms)"; rp99="$(median "$reference" p99_ms)"
    # any failure in any round counts
    failed="$(( $(most "$ours" failed) + $(most "$reference" failed) ))"
    printf "%-22s %12s %12s %8s %10s %10s %8s %8s %8s\n" "$kind x$connections" "$a" "$b" "$(ratio "$a" "$b")" \
      "$p50" "$p99" "$rp99" "$(ratio "$p99" "$rp99")" "$failed"
  done
done
echo "goals: x >= 3.00, p99 ratio <= 0.50, failed 0"
