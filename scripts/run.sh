#!/usr/bin/env bash
# Installs what is missing, builds, and runs the project locally:
#   1. a game server and a master server linked to it, on loopback, on free ports;
#   2. one sample hand through tp-hand (rules, total and the fewest-points grouping);
#   3. the reference back end (tp-backend), its data under the user's data folder (owner-only);
#   4. the client spine for a few seconds against that back end;
# then keeps the servers up until Ctrl-C.
#   BUILD_DIR=dir  build folder (default build)
#   BACKEND=url    another back end for the client (default: the one started here)
#   CLIENT_SECONDS=n  how long the client runs (default 5; 0 runs it until Ctrl-C)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" --target tp-game-server tp-master-server tp-hand tp-client tp-backend

run_dir=$(mktemp -d)
pids=()
stop() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$run_dir"
}
trap stop EXIT
trap 'exit 0' INT TERM

wait_for_file() {
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done
  echo "run: $2 did not start (see its log above)" >&2
  exit 1
}

# The two servers share a fresh link secret through an owner-only settings file.
(umask 077 && printf '{"linkSecret": "%s"}\n' "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" > "$run_dir/servers.json")

"$build_dir/apps/game_server/tp-game-server" --config "$run_dir/servers.json" --port 0 --bind-address 127.0.0.1 \
  --port-file "$run_dir/game.port" &
pids+=($!)
wait_for_file "$run_dir/game.port" "the game server"
game_port=$(cat "$run_dir/game.port")

"$build_dir/apps/master_server/tp-master-server" --config "$run_dir/servers.json" --port 0 --bind-address 127.0.0.1 \
  --game-server "127.0.0.1:$game_port" --port-file "$run_dir/master.port" &
pids+=($!)
wait_for_file "$run_dir/master.port" "the master server"
master_port=$(cat "$run_dir/master.port")
echo "run: game server on 127.0.0.1:$game_port, master server on 127.0.0.1:$master_port"

# The back end keeps its database, OTP outbox and uploads under the user's data folder; its
# settings file (the table server's secret) is made once, owner-only, beside them.
backend_data="${XDG_DATA_HOME:-$HOME/.local/share}/tavrel-paplu/backend"
(umask 077 && mkdir -p "$backend_data")
chmod 700 "$backend_data"
if [ ! -s "$backend_data/backend.json" ]; then
  (umask 077 && printf '{"serverSecret": "%s"}\n' "$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')" \
    > "$backend_data/backend.json")
fi
"$build_dir/apps/backend/tp-backend" --config "$backend_data/backend.json" --data-folder "$backend_data" \
  --port 0 --port-file "$run_dir/backend.port" --master-server-ip 127.0.0.1 --master-server-port "$master_port" &
pids+=($!)
wait_for_file "$run_dir/backend.port" "the back end"
backend_url="http://127.0.0.1:$(cat "$run_dir/backend.port")"
echo "run: back end on $backend_url (data in $backend_data; one-time passwords in $backend_data/otp-outbox.txt)"

echo "run: a sample hand through tp-hand:"
echo '{"hand":["AH","2H","3H","5D","6D","JJ","9S","9C","9H","KS","QS","4C","7D"],"jokerCards":["JJ","9C"],"optimize":true}' \
  | "$build_dir/apps/hand_tool/tp-hand"

echo "run: the client spine against ${BACKEND:-$backend_url} for ${CLIENT_SECONDS:-5} s:"
"$build_dir/apps/client/tp-client" --backend-address "${BACKEND:-$backend_url}" \
  --data-folder "$run_dir/client" --use-local-ip true \
  --master-server-ip 127.0.0.1 --master-server-port "$master_port" \
  --quit-after-seconds "${CLIENT_SECONDS:-5}" || true

echo "run: servers stay up until Ctrl-C"
wait
