#!/usr/bin/env bash
# Checks that C++ files follow .clang-format.
#   scripts/check-format.sh          every tracked C++ file
#   scripts/check-format.sh BASE     only the files changed since the commit BASE
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ge 1 ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=d "$1" -- '*.cpp' '*.hpp')
else
  mapfile -t files < <(git ls-files '*.cpp' '*.hpp')
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no C++ files to check"
  exit 0
fi
if ! clang-format-14 --dry-run --Werror "${files[@]}"; then
  echo "check-format: run 'clang-format-14 -i' on the files above" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
