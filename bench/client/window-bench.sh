#!/usr/bin/env bash
# The real client in a window on its own Xvfb display with SDL's software renderer, against the
# local game (back end, master server, game server with a computer player) on loopback:
# tp-client --autoplay plays DEALS deals (default 20, about six minutes) through its screens and
# writes its frame figures (--frame-report). Printed with their goals and the machine's load:
# - start to the first frame in the window (goal: at most 500 ms), and to the first frame of the
#   lobby's home for a signed-in player (a second start over the profile the deals left; it
#   includes the start-up screen's fixed one-second pause after the version check, so the
#   goal applies to the rest);
# - p99 frame work time while a deal is dealt out at the table (goal: at most 16 ms);
# - resident memory after the last deal (goal: at most 150 MB);
# - memory over the session: resident memory after deal 1, deal 10 and the last, the growth per
#   deal from deal 10 (deal 1 for shorter runs) to the last, of the resident set, of the heap in
#   use and of the heap outside the window's two capped picture caches (sprites at the sizes
#   shown, text runs), and those caches' size; objects and routines after the same deals.
#   bash bench/client/window-bench.sh [build-dir]
# Exits 1 when a goal is missed, 2 when the bench could not run.
set -euo pipefail
build=${1:-build}
deals=${DEALS:-20}
for program in apps/client/tp-client apps/backend/tp-backend apps/master_server/tp-master-server \
  apps/game_server/tp-game-server; do
  [ -x "$build/$program" ] || { echo "window-bench: build $build/$program first"; exit 2; }
done
command -v Xvfb >/dev/null || { echo "window-bench: Xvfb is not installed (bash scripts/install-deps.sh)"; exit 2; }

work=$(mktemp -d)
source "$(dirname "$0")/../../scripts/child-processes.sh"
trap 'stop_children; rm -rf "$work"' EXIT

# Xvfb picks a free display itself and names it on the descriptor given (several benches or
# window tests may run at once).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
track_child $!
wait_for_file "$work/display" "Xvfb" "$work/xvfb.log" || exit 2
display=":$(head -n 1 "$work/display")"

# As scripts/run.sh: the back end first, the game server checks identities and takes names
# through its table-server API.
link_secret=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
server_secret=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
(umask 077 && printf '{"linkSecret": "%s"}\n' "$link_secret" > "$work/master.json" &&
  printf '{"linkSecret": "%s", "backendServerSecret": "%s"}\n' "$link_secret" "$server_secret" > "$work/game.json" &&
  printf '{"serverSecret": "%s"}\n' "$server_secret" > "$work/backend.json")
"$build/apps/backend/tp-backend" --config "$work/backend.json" --port 0 --bind-address 127.0.0.1 \
  --port-file "$work/backend.port" --database "$work/backend.sqlite" --data-folder "$work/backend" \
  --latest-version 1.0.0 --room-wait-time 1 >"$work/backend.log" 2>&1 &
track_child $!
wait_for_file "$work/backend.port" "the back end" "$work/backend.log" || exit 2
"$build/apps/game_server/tp-game-server" --config "$work/game.json" --port 0 --bind-address 127.0.0.1 \
  --port-file "$work/game.port" --backend-url "http://127.0.0.1:$(cat "$work/backend.port")" \
  --audit-log-path "$work/audit.log" --settlement-journal-path "$work/settlement.db" --turn-seconds 15 --prepare-seconds 0.5 --result-pause-seconds 0.5 \
  --next-game-seconds 2 --bot-think-min-seconds 0.05 --bot-think-max-seconds 0.2 >"$work/game.log" 2>&1 &
track_child $!
wait_for_file "$work/game.port" "the game server" "$work/game.log" || exit 2
"$build/apps/master_server/tp-master-server" --config "$work/master.json" --port 0 --bind-address 127.0.0.1 \
  --game-server "127.0.0.1:$(cat "$work/game.port")" --port-file "$work/master.port" >"$work/master.log" 2>&1 &
track_child $!
wait_for_file "$work/master.port" "the master server" "$work/master.log" || exit 2

echo "window-bench: $deals deals through the client's screens in a window (software renderer), load: $(uptime)"
set +e
DISPLAY=$display SDL_AUDIODRIVER=dummy "$build/apps/client/tp-client" --window true --software-renderer true \
  --autoplay true --autoplay-deals "$deals" --autoplay-seconds $((60 + deals * 60)) \
  --backend-address "http://127.0.0.1:$(cat "$work/backend.port")" --data-folder "$work/client" --version 1.0.0 \
  --use-local-ip true --master-server-ip 127.0.0.1 --master-server-port "$(cat "$work/master.port")" \
  --frame-report "$work/frames.txt" >"$work/client.log" 2>&1
code=$?
set -e
grep "^result:" "$work/client.log" | tail -n 1 || true
[ $code -eq 0 ] && [ -s "$work/frames.txt" ] || { echo "window-bench: the client did not finish its deals:"; tail -n 30 "$work/client.log"; exit 2; }

# The signed-in start: the lobby's home, then quit.
DISPLAY=$display SDL_AUDIODRIVER=dummy "$build/apps/client/tp-client" --window true --software-renderer true \
  --quit-after-seconds 4 \
  --backend-address "http://127.0.0.1:$(cat "$work/backend.port")" --data-folder "$work/client" --version 1.0.0 \
  --use-local-ip true --master-server-ip 127.0.0.1 --master-server-port "$(cat "$work/master.port")" \
  --frame-report "$work/start.txt" >"$work/start.log" 2>&1 || true

figure() { awk -v name="$1" '$1 == name { print $NF }' "${2:-$work/frames.txt}" | tail -n 1; }
first=$(figure first_frame_ms "$work/start.txt")
lobby=$(figure first_lobby_frame_ms "$work/start.txt")
p99=$(figure deal_frame_ms_p99)
rss=$(awk '$1 == "rss_mb_after_deal" { value = $3 } END { print value }' "$work/frames.txt")
missed=0
check() {  # name value goal unit
  local verdict=ok
  awk -v v="$2" -v g="$3" 'BEGIN { exit !(v >= 0 && v <= g) }' || { verdict=MISSED; missed=1; }
  printf '%-44s %10s %-3s (goal <= %s) %s\n' "$1" "$2" "$4" "$3" "$verdict"
}
check "start to first frame in the window" "$first" 500 ms
check "start to lobby, less the start-up's 1 s pause" "$(awk -v l="$lobby" 'BEGIN { print (l < 0 ? -1 : l - 1000) }')" 500 ms
printf '%-44s %10s ms\n' "start to first lobby frame (signed in)" "$lobby"
check "frame p99 while dealing ($(figure deal_frames) frames)" "$p99" 16 ms
printf '%-44s %10s ms\n' "frame p50 / max while dealing" "$(figure deal_frame_ms_p50) / $(figure deal_frame_ms_max)"
check "resident memory after deal $deals" "$rss" 150 MB

# Per-deal figures: "name deal value" lines of the frame report.
at() { awk -v name="$1" -v deal="$2" '$1 == name && $2 == deal { print $3 }' "$work/frames.txt"; }
mb() { awk -v name="$1" -v deal="$2" '$1 == name && $2 == deal { printf "%.1f", $3 }' "$work/frames.txt"; }
played=$(awk '$1 == "rss_mb_after_deal" { n = $2 } END { print n + 0 }' "$work/frames.txt")
base=$((played >= 10 ? 10 : 1))
outside() { awk -v h="$(at heap_mb_after_deal "$1")" -v s="$(at sprite_cache_mb_after_deal "$1")" \
  -v t="$(at text_cache_mb_after_deal "$1")" 'BEGIN { printf "%.2f", h - s - t }'; }
# Least-squares growth per deal from deal `base` on (the end of a deal is a busy moment, so
# two single figures are noisy): resident set, heap, heap outside the caches.
slopes=$(awk -v base=$base '
  $2 >= base && $1 == "rss_mb_after_deal" { rss[$2] = $3 }
  $2 >= base && $1 == "heap_mb_after_deal" { heap[$2] = $3 }
  $2 >= base && $1 == "sprite_cache_mb_after_deal" { caches[$2] += $3 }
  $2 >= base && $1 == "text_cache_mb_after_deal" { caches[$2] += $3 }
  function slope(values,   d, n, sx, sy, sxx, sxy) {
    for (d in values) { n++; sx += d; sy += values[d]; sxx += d * d; sxy += d * values[d] }
    return n > 1 && n * sxx != sx * sx ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0
  }
  END {
    for (d in heap) outside[d] = heap[d] - caches[d]
    printf "resident %.3f MB, heap %.3f MB, outside the caches %.3f MB", slope(rss), slope(heap), slope(outside)
  }' "$work/frames.txt")
printf '%-44s %s\n' "resident memory after deal 1 / $base / $played" \
  "$(mb rss_mb_after_deal 1) / $(mb rss_mb_after_deal $base) / $(mb rss_mb_after_deal "$played") MB"
printf '%-44s %s\n' "growth per deal, deal $base to $played" "$slopes"
printf '%-44s %s\n' "heap outside the caches, deal 1 / $base / $played" \
  "$(outside 1) / $(outside $base) / $(outside "$played") MB"
printf '%-44s %s\n' "sprite / text cache after deal $played" \
  "$(mb sprite_cache_mb_after_deal "$played") MB (cap 24) / $(mb text_cache_mb_after_deal "$played") MB (at most 1024 runs)"
printf '%-44s %s\n' "objects / routines after deal 1, $base, $played" \
  "$(at objects_after_deal 1), $(at objects_after_deal $base), $(at objects_after_deal "$played") / $(at \
  routines_after_deal 1), $(at routines_after_deal $base), $(at routines_after_deal "$played")"
printf '%-44s %s\n' "resident memory after each deal (MB)" \
  "$(awk '$1 == "rss_mb_after_deal" { printf "%.1f ", $3 }' "$work/frames.txt")"
echo "window-bench: load after: $(uptime)"
exit $missed
