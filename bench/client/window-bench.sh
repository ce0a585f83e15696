#!/usr/bin/env bash
# Runs tp-window-bench in a window on its own Xvfb display with SDL's software renderer.
#   bash bench/client/window-bench.sh [build-dir] [bench arguments...]
set -euo pipefail
build=${1:-build}
shift || true
bench="$build/bench/client/tp-window-bench"
[ -x "$bench" ] || { echo "window-bench: build $bench first (cmake --build $build --target tp-window-bench)"; exit 2; }
command -v Xvfb >/dev/null || { echo "window-bench: Xvfb is not installed (bash scripts/install-deps.sh)"; exit 2; }

display=""
for n in $(seq 120 220); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "window-bench: no free display number"; exit 2; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

DISPLAY=$display SDL_AUDIODRIVER=dummy "$bench" "$@"
