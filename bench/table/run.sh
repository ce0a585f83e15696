#!/usr/bin/env bash
# Builds the game server and the load drivers in Release, then, with the game server pinned
# to one core and the load generators on the others:
#   1. TABLES tables (default 1000) of six players each, who play as the computer players do
#      with a think time of THINK seconds (1.0) on average per action (THINK_SPREAD, 0.45: drawn
#      from THINK x [0.55, 1.45]), for SECONDS_PER_RUN (30) after a warm-up;
#   2. the relay room logic with as many clients (six a room), each sending RELAY_RATE (1)
#      messages a second, for the same time.
# Prints both RESULT lines and the figures against the goals: p99 from a move's send to the
# last player's receipt of its echo at most 5 ms; table moves per server CPU-second at least
# half the relay's deliveries per CPU-second; at most 64 KiB of server memory per table.
#   bench/table/run.sh [build-folder]      (default: build-bench next to the sources)
# PERF=file records the server's profile (perf record -g) over 15 s of the table run, and its
# sendmsg, sendmmsg and recvfrom calls in PERF.syscalls (the relay's in PERF.relay.syscalls).
# SERVER_CORE=n pins the server to core n instead of 0 (the rest carry the players); a list
# such as SERVER_CORE=4,5 gives it more than one core (not the goals' setting: a diagnosis).
set -euo pipefail

source "$(dirname "$0")/../common/bench.sh"
bench_init "one for the server, the rest for the players"
if [[ -n "${SERVER_CORE:-}" ]]; then  # a quieter core for the server on a shared machine
  server_core="$SERVER_CORE"
  client_cores="$(seq 0 $((cores - 1)) | grep -vxF -f <(tr , '\n' <<< "$server_core") | paste -sd,)"
fi
build="${1:-$root/build-bench}"
tables="${TABLES:-1000}"
seconds="${SECONDS_PER_RUN:-30}"
think="${THINK:-1.0}"
ramp="${RAMP:-2.0}"
# Each think is drawn from think x [1 - s, 1 + s]: 0.45 is the computer players' own range (1.5 to
# 4 s) compressed to a 1 s mean; 0 makes every table play in step (the worst case).
think_spread="${THINK_SPREAD:-0.45}"
workers="${WORKERS:-0}"  # socket worker threads; 0: the socket work runs on the rooms' thread, on the one core
relay_rate="${RELAY_RATE:-1}"
threads=$((cores > 13 ? 12 : cores - 1))
# The table players: half the client cores read and write the sockets, half run the optimizer.
io_threads=$(( threads / 2 > 0 ? threads / 2 : 1 ))
deciders=$(( threads - io_threads > 0 ? threads - io_threads : 1 ))

bench_build "$build" tp-game-server tp-table-load tp-net-load
gs="$build/apps/game_server/tp-game-server"

bench_link_secret_config "$work/servers.json"
clients=$((tables * 6))

start_gs() {  # logic extra... ; sets gs_pid gs_port
  local logic="$1"; shift
  rm -f "$work/gs.port"
  taskset -c "$server_core" "$gs" --config "$work/servers.json" --port 0 --port-file "$work/gs.port" \
    --room-logic "$logic" --worker-threads "$workers" --max-players "$((clients + 100))" --bind-address 127.0.0.1 \
    --max-pending-connections 20000 --max-pending-per-address 20000 --log-level warn "$@" > "$work/gs.log" 2>&1 &
  gs_pid=$!; pids+=("$gs_pid")
  gs_port="$(wait_port "$work/gs.port")"
}

echo "== tables: $tables tables of 6 players, think $think s (spread $think_spread), server on core $server_core, $seconds s"
start_gs table --turn-seconds 30 --deal-animation-seconds 0 --prepare-seconds 0.5 --result-pause-seconds 0.5 \
  --next-game-seconds 2 --audit-log-path "$work/audit.log" --settlement-journal-path "$work/journal.db"
if [[ -n "${PERF:-}" ]]; then  # PERF=file: perf record -g of the server over 15 s of the table run
  (sleep "$(awk -v r="$ramp" 'BEGIN { print r + 8 }')"; perf record -g -p "$gs_pid" -o "$PERF" -- sleep 15 \
    > "$work/perf.log" 2>&1) &
  pids+=("$!")
  # ... and its write and read system calls over the same 15 s, in PERF.syscalls.
  (sleep "$(awk -v r="$ramp" 'BEGIN { print r + 8 }')"; perf stat -x, -o "$PERF.syscalls" \
    -e syscalls:sys_enter_sendmsg,syscalls:sys_enter_sendmmsg,syscalls:sys_enter_recvfrom -p "$gs_pid" -- sleep 15 \
    > /dev/null 2>&1) &
  pids+=("$!")
fi
table_line="$(taskset -c "$client_cores" "$build/bench/table/tp-table-load" --port "$gs_port" --pid "$gs_pid" \
  --tables "$tables" --seconds "$seconds" --threads "$io_threads" --deciders "$deciders" --think "$think" --think-spread "$think_spread" --ramp "$ramp" | grep RESULT)"
echo "$table_line"
stop "$gs_pid"

echo "== relay: $clients clients in rooms of 6, $relay_rate message(s)/s each, $seconds s"
start_gs relay
if [[ -n "${PERF:-}" ]]; then  # the relay's socket calls over 15 s, in PERF.relay.syscalls
  (sleep 8; perf stat -x, -o "$PERF.relay.syscalls" \
    -e syscalls:sys_enter_sendmsg,syscalls:sys_enter_sendmmsg,syscalls:sys_enter_recvfrom -p "$gs_pid" -- sleep 15 \
    > /dev/null 2>&1) &
  pids+=("$!")
fi
relay_line="$(taskset -c "$client_cores" "$build/bench/net_load/tp-net-load" relay --target corvane --port "$gs_port" \
  --pid "$gs_pid" --clients "$clients" --rate "$relay_rate" --seconds "$seconds" --threads "$threads" | grep RESULT)"
echo "$relay_line"
stop "$gs_pid"

moves_per_cpu="$(val "$table_line" moves_per_cpu_s)"
relay_per_cpu="$(val "$relay_line" per_cpu_s)"
p99="$(val "$table_line" p99_ms)"
rss="$(val "$table_line" rss_per_table_kb)"
echo "== figures"
echo "server CPU per move: $(val "$table_line" cpu_us_per_move) us (clocks, echoes and results included)"
echo "move to last receipt: p50 $(val "$table_line" p50_ms) ms, p99 $p99 ms (goal: p99 <= 5 ms); to the first receipt: p50 $(val "$table_line" first_p50_ms) ms, p99 $(val "$table_line" first_p99_ms) ms"
awk -v t="$moves_per_cpu" -v r="$relay_per_cpu" 'BEGIN {
  printf "table moves per CPU-second: %s; relay deliveries per CPU-second: %s; ratio %.2f (goal >= 0.5)\n", t, r, (r > 0 ? t / r : 0) }'
echo "table deliveries (every message a player receives) per CPU-second: $(val "$table_line" deliveries_per_cpu_s); $(val "$table_line" deliveries_per_move) deliveries of $(val "$table_line" bytes_per_delivery) bytes on average per move"
echo "server's main thread runnable but waiting for its core: $(val "$table_line" server_wait_share) of the window (behind the server's socket threads, if WORKERS > 0, or other programs on core $server_core)"
echo "tables' clocks: the busiest tenth of a second holds $(val "$table_line" clock_bunching) of the ticks (0.10: evenly spread; RAMP=$ramp s of staggered starts)"
echo "load generator: decisions back after their think time: $(val "$table_line" late_decisions) (0: the players kept up)"
echo "server memory per table: $rss KiB (goal <= 64 KiB); the relay's six connections alone: $(awk -v g="$(val "$relay_line" rss_growth_kb)" -v t="$tables" 'BEGIN { printf "%.1f", g / t }') KiB"
