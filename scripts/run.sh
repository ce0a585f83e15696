#!/usr/bin/env bash
# The whole game on this machine, on loopback and free ports: the reference back end, a master
# server, a game server with the table logic and computer players, and the client in a window
# pointed at them. Ctrl-C stops everything cleanly.
# Without a display the client plays one deal by itself (tp-client --autoplay), the result line
# is printed and everything stops; the exit code is 0 only when the deal finished.
#   BUILD_DIR=dir    build folder (default build)
#   DATA_DIR=dir     where the back end's database, the client's profile and the logs stay
#                    between runs (default: the user's data folder, tavrel-paplu/local)
#   PLAYERS=n        seats at the autoplay table (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" --target tp-backend tp-game-server tp-master-server tp-client

data_dir=${DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/tavrel-paplu/local}
(umask 077 && mkdir -p "$data_dir/backend" "$data_dir/client" "$data_dir/logs")
chmod 700 "$data_dir"
run_dir=$(mktemp -d)
logs="$data_dir/logs"
echo "run: data in $data_dir (kept between runs), logs in $logs"

source scripts/child-processes.sh
trap 'stop_children; rm -rf "$run_dir"' EXIT
trap 'echo; echo "run: stopping"; exit 0' INT TERM

has_display=false
if [ -n "${DISPLAY:-}" ] && [ -S "/tmp/.X11-unix/X$(echo "${DISPLAY#*:}" | cut -d. -f1)" ]; then has_display=true; fi
if [ -n "${WAYLAND_DISPLAY:-}" ]; then has_display=true; fi

# Table timings: a person's pace in the window; quick computer players when the client plays alone.
# The deal animation keeps the server's default: the table screen deals for about nine seconds
# before the hand shows, and the first turn's clock must not run out meanwhile.
# In the window a table waits the stored ten seconds for other people before computer players
# sit down; alone it waits one.
table_flags=()
wait_flags=()
if ! $has_display; then
  table_flags=(--turn-seconds 15 --prepare-seconds 0.5 --result-pause-seconds 0.5
               --bot-think-min-seconds 0.05 --bot-think-max-seconds 0.2 --bot-first-drop-points 0)
  wait_flags=(--room-wait-time 1)
fi

# A local CA and a server certificate for 127.0.0.1 and localhost, made once and kept in the
# owner-only data folder: the servers speak TLS with it, the client trusts that CA alone.
tls_dir="$data_dir/tls"
if [[ ! -s "$tls_dir/server.pem" ]]; then
  (umask 077 && mkdir -p "$tls_dir" && cd "$tls_dir" &&
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 825 \
      -subj "/CN=Tavrel Paplu local CA" -keyout ca.key -out ca.pem &&
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost \
      -keyout server.key -out server.csr &&
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
      > server.ext &&
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 825 -extfile server.ext \
      -out server.pem) >"$logs/tls.log" 2>&1 || { echo "run: cannot make the local certificates (see $logs/tls.log)" >&2; exit 1; }
fi

# The servers share a fresh link secret through owner-only settings files, with TLS on; the
# game server and the back end share a fresh secret of the back end's table-server API, through
# which the tables check who sits down and take their names and pictures.
link_secret=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
server_secret=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
servers_json=$(printf '"linkSecret": "%s", "tls": true, "tlsCertificateFile": "%s", "tlsPrivateKeyFile": "%s", "tlsCaFile": "%s"' \
  "$link_secret" "$tls_dir/server.pem" "$tls_dir/server.key" "$tls_dir/ca.pem")
(umask 077 && printf '{%s}\n' "$servers_json" > "$run_dir/master.json" &&
  printf '{%s, "backendServerSecret": "%s"}\n' "$servers_json" "$server_secret" > "$run_dir/game.json" &&
  printf '{"serverSecret": "%s"}\n' "$server_secret" > "$run_dir/backend.json")

# The back end signs seat tickets with a key the servers check them with: made once, owner-only,
# kept with the data. The servers seat no player without a ticket.
seat_key="$data_dir/seat-ticket.key"
[ -s "$seat_key" ] || (umask 077 && od -An -N32 -tx1 /dev/urandom | tr -d ' \n' > "$seat_key")
chmod 600 "$seat_key"
ticket_flags=(--seat-ticket-key-file "$seat_key" --require-tickets true)

client_version=1.0.0
# The back end first: the game server is given its address. The client keeps its own
# master-server address (--use-local-ip), so the back end is given none.
"$build_dir/apps/backend/tp-backend" --config "$run_dir/backend.json" --port 0 --bind-address 127.0.0.1 \
  --port-file "$run_dir/backend.port" --database "$data_dir/backend/backend.sqlite" --data-folder "$data_dir/backend" \
  --seat-ticket-key-file "$seat_key" --latest-version "$client_version" "${wait_flags[@]}" \
  >"$logs/backend.log" 2>&1 &
track_child $!
wait_for_file "$run_dir/backend.port" "the back end" "$logs/backend.log" || exit 1
backend_port=$(cat "$run_dir/backend.port")

"$build_dir/apps/game_server/tp-game-server" --config "$run_dir/game.json" --port 0 --bind-address 127.0.0.1 \
  --port-file "$run_dir/game.port" --backend-url "http://127.0.0.1:$backend_port" \
  --audit-log-path "$data_dir/table-audit.log" --settlement-journal-path "$data_dir/table-settlement.db" \
  "${table_flags[@]}" "${ticket_flags[@]}" \
  >"$logs/game-server.log" 2>&1 &
track_child $!
wait_for_file "$run_dir/game.port" "the game server" "$logs/game-server.log" || exit 1
game_port=$(cat "$run_dir/game.port")

"$build_dir/apps/master_server/tp-master-server" --config "$run_dir/master.json" --port 0 --bind-address 127.0.0.1 \
  --game-server "127.0.0.1:$game_port" --port-file "$run_dir/master.port" "${ticket_flags[@]}" \
  >"$logs/master-server.log" 2>&1 &
track_child $!
wait_for_file "$run_dir/master.port" "the master server" "$logs/master-server.log" || exit 1
master_port=$(cat "$run_dir/master.port")

echo "run: back end http://127.0.0.1:$backend_port, master server 127.0.0.1:$master_port, game server 127.0.0.1:$game_port"

client=("$build_dir/apps/client/tp-client" --backend-address "http://127.0.0.1:$backend_port"
        --data-folder "$data_dir/client" --version "$client_version" --use-local-ip true
        --master-server-ip 127.0.0.1 --master-server-port "$master_port" --tls true --tls-ca-file "$tls_dir/ca.pem")

if $has_display; then
  echo "run: the game is in its window; close it or press Ctrl-C to stop everything"
  "${client[@]}" --window true >"$logs/client.log" 2>&1 &
  client_pid=$!
  track_child "$client_pid"
  wait "$client_pid" || true
  echo "run: the window closed; stopping"
  exit 0
fi

echo "run: no display: the client plays one deal by itself (log: $logs/client.log)"
set +e
"${client[@]}" --autoplay true --autoplay-players "${PLAYERS:-2}" >"$run_dir/autoplay.out" 2>"$logs/client.log"
code=$?
set -e
cat "$run_dir/autoplay.out" >>"$logs/client.log"
grep '^result:' "$run_dir/autoplay.out" || echo "result: unfinished (no result line; see $logs/client.log)"
exit "$code"
