#!/usr/bin/env bash
# Builds the servers and the load driver in Release, installs the `ws` reference relay with
# npm, runs every load scenario with the server pinned to one core and the clients on the
# others, and prints the figures with their ratios to the `ws` relay and to the floor.
#   bench/net_load/run.sh [build-folder]      (default: build-bench next to the sources)
# Environment: SCENARIOS ("600:10 1200:10 3000:2", clients:messages a second each),
# SECONDS_PER_RUN (10), ROUNDS (5), IDLE_CLIENTS (10000), PLAYERS (1000), STORM (600),
# SATURATION ("2400:40", the load one core just carries), MULTI_CORES (4), ROOM_LOOPS (room
# loops on the cores, default MULTI_CORES), MULTI_WORKERS (socket workers there, default 2),
# ONLY (saturation: only the one-core and multi-core saturation runs; relay: only the
# one-core relay loads, the TLS and own-phase rounds included; idle: only the idle runs, plain
# and over TLS), PERF (a file: the
# multi-core run at the one-core saturation load is recorded with `perf record -g` into it),
# JOBS (build jobs, all cores). Each scenario runs ROUNDS interleaved rounds of the three relays (the median of
# each figure is reported, so a noisy neighbour skews one round, not the result), the first
# scenario also of ours over TLS (a throw-away CA and certificate) and with every client on
# its own phase; the players of a room send together otherwise. On one core our server runs
# its socket work on the rooms' thread (--worker-threads 0); on MULTI_CORES cores it runs
# ROOM_LOOPS room loops and MULTI_WORKERS socket workers beside the main thread.
set -euo pipefail

source "$(dirname "$0")/../common/bench.sh"
bench_init "one for the server, the rest for clients"
build="${1:-$root/build-bench}"
scenarios="${SCENARIOS:-600:10 1200:10 3000:2}"
clients="${scenarios%%:*}"
saturation="${SATURATION:-2400:40}"
multi_cores="${MULTI_CORES:-4}"
room_loops="${ROOM_LOOPS:-$multi_cores}"
multi_workers="${MULTI_WORKERS:-2}"
seconds="${SECONDS_PER_RUN:-10}"
rounds="${ROUNDS:-5}"
idle_clients="${IDLE_CLIENTS:-10000}"
players="${PLAYERS:-1000}"
storm="${STORM:-600}"

JOBS="${JOBS:-$cores}" bench_build "$build" tp-game-server tp-master-server tp-net-load tp-floor-relay
echo "== installing the ws relay's package with npm"
(cd "$root/bench/peers" && npm install --no-audit --no-fund --silent > "$work/npm.log")

driver="$build/bench/net_load/tp-net-load"
gs="$build/apps/game_server/tp-game-server"
ms="$build/apps/master_server/tp-master-server"
floor="$build/bench/peers/tp-floor-relay"

# Every client of the driver comes from 127.0.0.1, many at once: the caps on unregistered
# connections are raised to fit.
# The servers' link secret, fresh for the run, in an owner-only settings file; the driver
# seats players as a master with it.
bench_link_secret_config "$work/servers.json"
# The TLS round: a throw-away CA and a server certificate for localhost, owner-only, and the
# same server settings with TLS on.
(umask 077 && cd "$work" &&
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=BenchCA \
    -keyout ca.key -out ca.pem &&
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost \
    -keyout server.key -out server.csr &&
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' > server.ext &&
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext \
    -out server.pem &&
  printf '{"linkSecret": "%s", "tls": true, "tlsCertificateFile": "%s", "tlsPrivateKeyFile": "%s"}\n' \
    "$TP_LINK_SECRET" "$work/server.pem" "$work/server.key" > servers-tls.json) > "$work/openssl.log" 2>&1

start_gs() {  # extra args... ; sets gs_pid gs_port (TLS=1: with TLS on; SERVER_CORES, WORKERS: where and how)
  rm -f "$work/gs.port"
  local config="$work/servers.json"
  [[ "${TLS:-0}" == 1 ]] && config="$work/servers-tls.json"
  taskset -c "${SERVER_CORES:-$server_core}" "$gs" --config "$config" --port 0 --port-file "$work/gs.port" --room-logic relay \
    --worker-threads "${WORKERS:-0}" --room-loops "${LOOPS:-1}" --max-players 20000 \
    --bind-address 127.0.0.1 --max-pending-connections 20000 --max-pending-per-address 20000 --log-level warn "$@" \
    > "$work/gs.log" 2>&1 &
  gs_pid=$!; pids+=("$gs_pid")
  gs_port="$(wait_port "$work/gs.port")"
}

relay_run() {  # target clients [timing] [rate] -> RESULT line
  local target="$1" n="$2" timing="${3:-room}" rate="${4:-10}" pid port tls=() perf_pid=""
  case "$target" in
    corvane) start_gs; pid=$gs_pid; port=$gs_port
      if [[ -n "${PROFILE:-}" ]]; then  # the whole run, until the server stops
        perf record -g -o "$PROFILE" -p "$pid" > "$work/perf.log" 2>&1 &
        perf_pid=$!
      fi ;;
    corvane-tls) TLS=1 start_gs; pid=$gs_pid; port=$gs_port; target=corvane; tls=(--tls-ca "$work/ca.pem") ;;
    floor) taskset -c "$server_core" "$floor" 0 > "$work/floor.port" & pid=$!; pids+=("$pid"); port="$(wait_port "$work/floor.port")" ;;
    ws) (cd "$root/bench/peers" && exec taskset -c "$server_core" node ws_relay.js 0 > "$work/ws.port") & pid=$!; pids+=("$pid")
        port="$(wait_port "$work/ws.port")" ;;
  esac
  taskset -c "${CLIENT_CORES:-$client_cores}" "$driver" relay --target "$target" --port "$port" --pid "$pid" --clients "$n" \
    --rate "$rate" --seconds "$seconds" --threads "$((cores > 9 ? 8 : cores - 1))" --timing "$timing" "${tls[@]}" | grep RESULT
  stop "$pid"
  [[ -n "$perf_pid" ]] && wait "$perf_pid" 2>/dev/null || true
}

val() { sed -nE "s/.* $2=([^ ]+).*/\1/p" <<< "$1"; }
values() {  # lines key -> the key's values over the lines, sorted, one a line
  { grep -oE " $2=[^ ]+" <<< "$1" || true; } | cut -d= -f2 | sort -g
}
median() { values "$1" "$2" | awk '{ a[NR] = $1 } END { print NR ? a[int((NR + 1) / 2)] : "-" }'; }
most() { values "$1" "$2" | awk 'END { print NR ? $1 : "-" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "-"; else printf "%.2f", a / b }'; }

sat_n="${saturation%%:*}"; sat_rate="${saturation##*:}"
multi="0-$((multi_cores - 1))"
run_saturation() {  # sets sat_one sat_multi
  echo "== saturation: $sat_n clients x $sat_rate messages/s on one core, then on $multi_cores cores (cores $multi, $room_loops room loops, $multi_workers socket workers)"
  sat_one="$(CLIENT_CORES="$multi_cores-$((cores - 1))" relay_run corvane "$sat_n" room "$sat_rate")"; echo "1 core $sat_one"
  sat_multi=""
  for factor in 1 2 3 4; do
    local line
    line="$(SERVER_CORES="$multi" WORKERS="$multi_workers" LOOPS="$room_loops" CLIENT_CORES="$multi_cores-$((cores - 1))" \
      PROFILE="$([[ $factor == 1 ]] && echo "${PERF:-}")" relay_run corvane "$((sat_n * factor))" room "$sat_rate")"
    echo "$multi_cores cores $line"; sat_multi+="$line"$'\n'
  done
}
per_s() { awk -v d="$(val "$1" window_deliveries)" -v s="$seconds" 'BEGIN { printf "%.0f", d / s }'; }
print_saturation() {
  local one_rate r line
  one_rate="$(per_s "$sat_one")"
  echo "== saturation (deliveries a second in the window; p99)"
  echo "1 core, $sat_n clients x $sat_rate/s: $one_rate /s, p99 $(val "$sat_one" p99_ms) ms, lost $(val "$sat_one" lost)"
  while read -r line; do
    [[ -z "$line" ]] && continue
    r="$(per_s "$line")"
    echo "$multi_cores cores, $(val "$line" clients) clients x $sat_rate/s: $r /s ($(ratio "$r" "$one_rate") x one core's), p99 $(val "$line" p99_ms) ms, cpu $(val "$line" cpu_share), lost $(val "$line" lost)"
  done <<< "$sat_multi"
}
table() {  # title ours ws floor
  printf "%-40s %14s %14s %14s %9s %9s\n" "$1" "ours" "ws relay" "floor" "vs ws" "vs floor"
  for key in per_cpu_s p50_ms p99_ms p999_ms cpu_share rss_kb lost misrouted; do
    local a b c pick=median
    [[ $key == lost || $key == misrouted ]] && pick=most  # any loss in any round counts
    a="$($pick "$2" $key)"; b="$($pick "$3" $key)"; c="$($pick "$4" $key)"
    printf "%-40s %14s %14s %14s %9s %9s\n" "$key" "$a" "$b" "$c" "$(ratio "$a" "$b")" "$(ratio "$a" "$c")"
  done
}
print_relay() {  # the one-core relay tables
  echo "== figures (server pinned to one core; ratios: ours / ws relay, ours / floor)"
  for scenario in $scenarios; do
    table "relay ${scenario%%:*} clients x ${scenario##*:}/s (median of $rounds)" "${ours[$scenario]}" "${ws[$scenario]}" "${fl[$scenario]}"
  done
  table "relay at $clients clients, own phases" "$spread_ours" "$spread_ws" "$spread_fl"
}
run_idle() {
  echo "== idle: $idle_clients registered TCP clients answering pings"
  start_gs
  idle="$(taskset -c "$client_cores" "$driver" idle --port "$gs_port" --pid "$gs_pid" --clients "$idle_clients" --seconds "$seconds" | grep RESULT)"
  echo "$idle"
  stop "$gs_pid"
  echo "== idle over TLS: $idle_clients registered TLS clients answering pings"
  TLS=1 start_gs
  idle_tls="$(taskset -c "$client_cores" "$driver" idle --port "$gs_port" --pid "$gs_pid" --clients "$idle_clients" --seconds "$seconds" --tls-ca "$work/ca.pem" | grep RESULT)"
  echo "$idle_tls"
  stop "$gs_pid"
}
if [[ "${ONLY:-}" == idle ]]; then
  uptime
  run_idle
  uptime
  exit 0
fi
if [[ "${ONLY:-}" == saturation ]]; then
  uptime
  run_saturation
  echo
  print_saturation
  uptime
  exit 0
fi

declare -A ours ws fl
tls=""
for scenario in $scenarios; do
  n="${scenario%%:*}"; rate="${scenario##*:}"
  echo "== relay: rooms of 6, $n clients, $rate messages/s each, server on core $server_core, $rounds rounds"
  for _ in $(seq 1 "$rounds"); do
    line="$(relay_run corvane "$n" room "$rate")"; echo "$line"; ours[$scenario]+="$line"$'\n'
    if [[ "$n" == "$clients" ]]; then line="$(relay_run corvane-tls "$n" room "$rate")"; echo "TLS $line"; tls+="$line"$'\n'; fi
    line="$(relay_run ws "$n" room "$rate")"; echo "$line"; ws[$scenario]+="$line"$'\n'
    line="$(relay_run floor "$n" room "$rate")"; echo "$line"; fl[$scenario]+="$line"$'\n'
  done
done
first="${scenarios%% *}"
echo "== relay with every client on its own phase (one round, $first)"
spread_ours="$(relay_run corvane "$clients" spread "${first##*:}")"; echo "$spread_ours"
spread_ws="$(relay_run ws "$clients" spread "${first##*:}")"; echo "$spread_ws"
spread_fl="$(relay_run floor "$clients" spread "${first##*:}")"; echo "$spread_fl"
if [[ "${ONLY:-}" == relay ]]; then
  echo
  print_relay
  exit 0
fi

run_saturation

echo "== relay sweep: the highest load whose p99 stays under 50 ms"
best=0
for n in 700 800 900 1000 1200 1600 2400 3200 4800 6400 8000 9600; do
  line="$(relay_run corvane "$n")"; echo "$line"
  p99="$(val "$line" p99_ms)"; lost="$(val "$line" lost)"
  if [[ -z "$p99" ]] || awk -v p="$p99" 'BEGIN { exit !(p >= 50) }' || [[ "$lost" != 0 ]]; then break; fi
  best=$n
done
(( best == 0 )) && best=$clients

run_idle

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
print_relay
echo
print_saturation
echo
echo "== TLS beside plain TCP (same server, same load; median of $rounds)"
printf "%-40s %14s %14s %9s\n" "relay at $clients clients" "plain" "TLS" "TLS/plain"
for key in per_cpu_s p50_ms p99_ms p999_ms cpu_share rss_kb lost misrouted; do
  pick=median
  [[ $key == lost || $key == misrouted ]] && pick=most
  a="$($pick "${ours[$first]}" $key)"; b="$($pick "$tls" $key)"
  printf "%-40s %14s %14s %9s\n" "$key" "$a" "$b" "$(ratio "$b" "$a")"
done
echo "highest load with p99 < 50 ms (clients x 10 msg/s): $best"
echo "idle: $(val "$idle" registered) registered, server CPU share $(val "$idle" cpu_share), $(val "$idle" per_client_bytes) bytes per client (RSS $(val "$idle" rss_kb) KiB)"
echo "idle over TLS: $(val "$idle_tls" registered) registered, server CPU share $(val "$idle_tls" cpu_share), $(val "$idle_tls" per_client_bytes) bytes per client (RSS $(val "$idle_tls" rss_kb) KiB)"
echo "matchmaking: $(val "$m" seated)/$players seated, find_room -> room_success p50 $(val "$m" p50_ms) ms, p99 $(val "$m" p99_ms) ms"
echo "reconnect storm: $(val "$s" seated)/$storm back; all registered after $(val "$s" registered_s) s, all seated after $(val "$s" seated_s) s"
