#!/usr/bin/env bash
# Counts the game server's system calls during one relay load, per message the clients sent
# (and per frame it read: the messages plus the clients' answers to its pings, two a second
# each), with the kernel's tracepoints (`perf stat -e syscalls:...`, run as root or with
# perf_event_paranoid low enough).
#   bench/net_load/syscalls.sh [build-folder] [game-server-binary]
# Environment: CLIENTS (600), RATE (10), SECONDS_COUNTED (4), WORKERS (0). The build folder
# (default: build-bench) must hold tp-game-server and tp-net-load in Release (run.sh builds
# them); a second binary (an older build, say) is measured in its place when given.
# The server runs on core 0 and the driver on the others, as in run.sh.
set -euo pipefail

source "$(dirname "$0")/../common/bench.sh"
bench_init "one for the server, the rest for the driver"
build="${1:-$root/build-bench}"
gs="${2:-$build/apps/game_server/tp-game-server}"
driver="$build/bench/net_load/tp-net-load"
clients="${CLIENTS:-600}"
rate="${RATE:-10}"
counted="${SECONDS_COUNTED:-4}"
bench_link_secret_config "$work/servers.json"
taskset -c "$server_core" "$gs" --config "$work/servers.json" --port 0 --port-file "$work/gs.port" --room-logic relay \
  --worker-threads "${WORKERS:-0}" --max-players 12000 --bind-address 127.0.0.1 --max-pending-connections 20000 \
  --max-pending-per-address 20000 --log-level warn > "$work/gs.log" 2>&1 &
pid=$!; pids+=("$pid")
port="$(wait_port "$work/gs.port")"

# The driver seats and warms up for about two seconds; the count starts after three.
taskset -c "$client_cores" "$driver" relay --target corvane --port "$port" --pid "$pid" --clients "$clients" \
  --rate "$rate" --seconds "$((counted + 4))" --threads "$((cores > 9 ? 8 : cores - 1))" --timing room \
  > "$work/driver.log" &
driver_pid=$!
sleep 3
calls=(recvfrom sendmsg sendto epoll_wait epoll_ctl)
events="$(printf 'syscalls:sys_enter_%s,' "${calls[@]}")"
perf stat -x, -e "${events%,}" -p "$pid" -- sleep "$counted" 2> "$work/perf.csv" > /dev/null
wait "$driver_pid"
grep RESULT "$work/driver.log"

messages=$((clients * rate * counted))
frames=$((messages + clients * 2 * counted))
echo "system calls in ${counted} s: $messages messages sent, about $frames frames read (pongs included)"
printf "%-12s %10s %14s %12s\n" call count per_message per_frame
for call in "${calls[@]}"; do
  count="$(grep "sys_enter_${call}," "$work/perf.csv" | cut -d, -f1)"
  printf "%-12s %10s %14s %12s\n" "$call" "$count" "$(awk -v c="$count" -v m="$messages" 'BEGIN { printf "%.2f", c / m }')" \
    "$(awk -v c="$count" -v f="$frames" 'BEGIN { printf "%.2f", c / f }')"
done
