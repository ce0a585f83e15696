# Programs a script starts in the background, stopped together when it ends. Sourced:
#   source scripts/child-processes.sh
#   program ... & track_child $!          after each start
#   trap 'stop_children; ...' EXIT         TERM to each, then wait for each
#   wait_for_file FILE WHAT LOG || exit N  a port file (or any file) written within 15 s;
#                                          otherwise says which program did not start, with its log's end
child_pids=()

track_child() { child_pids+=("$1"); }

stop_children() {
  local pid
  for pid in "${child_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${child_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  child_pids=()
}

wait_for_file() {
  local _
  for _ in $(seq 150); do [ -s "$1" ] && return 0; sleep 0.1; done
  echo "$(basename "$0"): $2 did not start; its log: $3" >&2
  tail -n 20 "$3" >&2 || true
  return 1
}
