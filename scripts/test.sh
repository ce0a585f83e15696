#!/usr/bin/env bash
# Installs what is missing, builds everything (warnings are errors) and runs every test.
#   scripts/test.sh              release build in build/
#   BUILD_DIR=x scripts/test.sh  another build folder
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTP_WARNINGS_AS_ERRORS=ON \
      ${CMAKE_EXTRA_ARGS:-}
cmake --build "$build_dir" -j "$jobs"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" ${CTEST_EXTRA_ARGS:-}
