#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in
# parallel. With --quick it leaves out the fuzz runs and the scripted session
# in a virtual display (the labels fuzz and scripted), the slow part of the
# suite; the other labels are unit, gui and engine (see the README).
set -euo pipefail
cd "$(dirname "$0")/.."
skip=()
case "${1:-}" in
  "") ;;
  --quick) skip=(--label-exclude '^(fuzz|scripted)$') ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)" "${skip[@]}"
