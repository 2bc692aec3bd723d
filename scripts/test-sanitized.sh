#!/usr/bin/env bash
# Builds everything with AddressSanitizer (leak detection on) and
# UndefinedBehaviorSanitizer into build-asan/ and runs the whole test suite
# there. The fuzz targets are left to the normal build, which runs them with
# the same sanitizers. Set up the machine first (scripts/setup.sh, as
# scripts/test.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DVIREO_SANITIZE=ON
cmake --build build-asan
# Every finding fails its test: ASan and LeakSanitizer exit non-zero, UBSan
# stops at the first report (the code is built with -fno-sanitize-recover).
# No strict string checks: on a real X display, libxkbcommon-x11 (Debian 12)
# calls strndup with a bound past the end of a buffer whose text ends with a
# NUL inside it, which is valid C; strict checks read the whole bound and
# report it, failing vireo-host in the scripted session for no fault of ours.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
