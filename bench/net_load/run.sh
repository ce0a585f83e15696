#!/usr/bin/env bash
# Builds the servers and the load driver in Release, installs the `ws` reference relay with
# npm, runs every load scenario with the server pinned to one core and the clients on the
# others, and prints the figures with their ratios to the `ws` relay and to the floor.
#   bench/net_load/run.sh [build-folder]      (default: build-bench next to the sources)
# Environment: CLIENTS (600), SECONDS_PER_RUN (10), ROUNDS (5), IDLE_CLIENTS (10000), PLAYERS (1000),
# STORM (600). The relay runs ROUNDS interleaved rounds of the three relays (the median of
# each figure is reported, so a noisy neighbour skews one round, not the result), with the
# players of a room sending together; one more round with every client on its own phase.
set -euo pipefail

source "$(dirname "$0")/../common/bench.sh"
bench_init "one for the server, the rest for clients"
build="${1:-$root/build-bench}"
clients="${CLIENTS:-600}"
seconds="${SECONDS_PER_RUN:-10}"
rounds="${ROUNDS:-5}"
idle_clients="${IDLE_CLIENTS:-10000}"
players="${PLAYERS:-1000}"
storm="${STORM:-600}"

bench_build "$build" tp-game-server tp-master-server tp-net-load tp-floor-relay
echo "== installing the ws relay's package with npm"
(cd "$root/bench/peers" && npm install --no-audit --no-fund --silent > "$work/npm.log")

driver="$build/bench/net_load/tp-net-load"
gs="$build/apps/game_server/tp-game-server"
ms="$build/apps/master_server/tp-master-server"
floor="$build/bench/peers/tp-floor-relay"

# Every client of the driver comes from 127.0.0.1, many at once: the caps on unregistered
# connections are raised to fit.
# The driver seats players as a master with the servers' link secret.
bench_link_secret_config "$work/servers.json"

start_gs() {  # extra args... ; sets gs_pid gs_port
  rm -f "$work/gs.port"
  taskset -c "$server_core" "$gs" --config "$work/servers.json" --port 0 --port-file "$work/gs.port" --room-logic relay --worker-threads 1 --max-players 12000 \
    --bind-address 127.0.0.1 --max-pending-connections 20000 --max-pending-per-address 20000 --log-level warn "$@" \
    > "$work/gs.log" 2>&1 &
  gs_pid=$!; pids+=("$gs_pid")
  gs_port="$(wait_port "$work/gs.port")"
}

relay_run() {  # target clients [timing] -> RESULT line
  local target="$1" n="$2" timing="${3:-room}" pid port
  case "$target" in
    corvane) start_gs; pid=$gs_pid; port=$gs_port ;;
    floor) taskset -c "$server_core" "$floor" 0 > "$work/floor.port" & pid=$!; pids+=("$pid"); port="$(wait_port "$work/floor.port")" ;;
    ws) (cd "$root/bench/peers" && exec taskset -c "$server_core" node ws_relay.js 0 > "$work/ws.port") & pid=$!; pids+=("$pid")
        port="$(wait_port "$work/ws.port")" ;;
  esac
  taskset -c "$client_cores" "$driver" relay --target "$target" --port "$port" --pid "$pid" --clients "$n" \
    --seconds "$seconds" --threads "$((cores > 9 ? 8 : cores - 1))" --timing "$timing" | grep RESULT
  stop "$pid"
}

echo "== relay: rooms of 6, $clients clients, 10 messages/s each, server on core $server_core, $rounds rounds"
ours=""; ws=""; fl=""
for _ in $(seq 1 "$rounds"); do
  line="$(relay_run corvane "$clients")"; echo "$line"; ours+="$line"$'\n'
  line="$(relay_run ws "$clients")"; echo "$line"; ws+="$line"$'\n'
  line="$(relay_run floor "$clients")"; echo "$line"; fl+="$line"$'\n'
done
echo "== relay with every client on its own phase (one round)"
spread_ours="$(relay_run corvane "$clients" spread)"; echo "$spread_ours"
spread_ws="$(relay_run ws "$clients" spread)"; echo "$spread_ws"
spread_fl="$(relay_run floor "$clients" spread)"; echo "$spread_fl"

echo "== relay sweep: the highest load whose p99 stays under 50 ms"
best=0
for n in 700 800 900 1000 1200 1600 2400 3200 4800 6400 8000 9600; do
  line="$(relay_run corvane "$n")"; echo "$line"
  p99="$(val "$line" p99_ms)"; lost="$(val "$line" lost)"
  if [[ -z "$p99" ]] || awk -v p="$p99" 'BEGIN { exit !(p >= 50) }' || [[ "$lost" != 0 ]]; then break; fi
  best=$n
done
(( best == 0 )) && best=$clients

echo "== idle: $idle_clients registered TCP clients answering pings"
start_gs
idle="$(taskset -c "$client_cores" "$driver" idle --port "$gs_port" --pid "$gs_pid" --clients "$idle_clients" --seconds "$seconds" | grep RESULT)"
echo "$idle"
stop "$gs_pid"

echo "== matchmaking: $players players through a master server; reconnect storm of $storm"
start_gs
rm -f "$work/ms.port"
taskset -c "$server_core" "$ms" --config "$work/servers.json" --port 0 --port-file "$work/ms.port" --game-server "127.0.0.1:$gs_port" --max-connections 2000 \
  --bind-address 127.0.0.1 --max-pending-connections 20000 --max-pending-per-address 20000 --log-level warn > "$work/ms.log" 2>&1 &
ms_pid=$!; pids+=("$ms_pid")
ms_port="$(wait_port "$work/ms.port")"
sleep 1  # the master registers on its game server
match="$(taskset -c "$client_cores" "$driver" match --port "$ms_port" --players "$players" --storm "$storm" | grep RESULT)"
echo "$match"
stop "$ms_pid"; stop "$gs_pid"

m="$(grep 'RESULT match' <<< "$match")"; s="$(grep 'RESULT storm' <<< "$match")"
echo
echo "== figures (server pinned to one core; ratios: ours / ws relay, ours / floor)"
table() {  # title ours ws floor
  printf "%-40s %14s %14s %14s %9s %9s\n" "$1" "ours" "ws relay" "floor" "vs ws" "vs floor"
  for key in per_cpu_s p50_ms p99_ms p999_ms cpu_share rss_kb lost misrouted; do
    local a b c pick=median
    [[ $key == lost || $key == misrouted ]] && pick=most  # any loss in any round counts
    a="$($pick "$2" $key)"; b="$($pick "$3" $key)"; c="$($pick "$4" $key)"
    printf "%-40s %14s %14s %14s %9s %9s\n" "$key" "$a" "$b" "$c" "$(ratio "$a" "$b")" "$(ratio "$a" "$c")"
  done
}
table "relay at $clients clients (median of $rounds)" "$ours" "$ws" "$fl"
table "relay at $clients clients, own phases" "$spread_ours" "$spread_ws" "$spread_fl"
echo "highest load with p99 < 50 ms (clients x 10 msg/s): $best"
echo "idle: $(val "$idle" registered) registered, server CPU share $(val "$idle" cpu_share), $(val "$idle" per_client_bytes) bytes per client (RSS $(val "$idle" rss_kb) KiB)"
echo "matchmaking: $(val "$m" seated)/$players seated, find_room -> room_success p50 $(val "$m" p50_ms) ms, p99 $(val "$m" p99_ms) ms"
echo "reconnect storm: $(val "$s" seated)/$storm back; all registered after $(val "$s" registered_s) s, all seated after $(val "$s" seated_s) s"
