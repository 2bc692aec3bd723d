#!/usr/bin/env bash
# A debug session from the command line: PHP with Xdebug runs
# examples/hello.php against vireo-dbgp --trace, which stops at a breakpoint,
# shows the stack and the local variables, steps over twice, evaluates an
# expression and lets the script run to its end.
#
#   scripts/demo.sh          set up, build, run the session
#   scripts/demo.sh --raw    the same, and show the protocol log too
#
# VIREO_DEMO_NO_BUILD=1 skips set-up and build; VIREO_BUILD_DIR names the
# build directory (default build), VIREO_DBGP the program; VIREO_DEMO_SCRIPT debugs another copy of
# hello.php (the breakpoint lines are those of hello.php).
set -euo pipefail
cd "$(dirname "$0")/.."

raw=0
[ "${1:-}" = "--raw" ] && raw=1
build=${VIREO_BUILD_DIR:-build}
script=$(realpath "${VIREO_DEMO_SCRIPT:-examples/hello.php}")
break_line=7     # return str_repeat(...), inside greet()
expression='$message'
timeout=${VIREO_DEMO_TIMEOUT:-30}

if [ -z "${VIREO_DEMO_NO_BUILD:-}" ]; then
  scripts/setup.sh
  mkdir -p "$build"
  echo "demo: building into $build/ (output in $build/demo-build.log)"
  if ! { cmake -S . -B "$build" -G Ninja && cmake --build "$build"; } >"$build/demo-build.log" 2>&1; then
    tail -n 30 "$build/demo-build.log"
    echo "demo: the build failed" >&2
    exit 1
  fi
fi
dbgp=${VIREO_DBGP:-$build/cli/vireo-dbgp}
[ -x "$dbgp" ] || { echo "demo: $dbgp is missing; build first" >&2; exit 1; }
command -v php >/dev/null || { echo "demo: php is missing (scripts/setup.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
dbgp_pid=""
php_pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in $php_pid $dbgp_pid; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/in"
"$dbgp" --trace --bind 127.0.0.1 --port 0 <"$work/in" >"$work/out" 2>"$work/err" &
dbgp_pid=$!
exec 3>"$work/in"

fail() {
  echo "demo: $*" >&2
  if [ -s "$work/err" ]; then sed 's/^/vireo-dbgp stderr: /' "$work/err" >&2; fi
  exit 1
}

# Prints vireo-dbgp's output line by line up to the first new line that
# matches the pattern; the protocol log only with --raw.
consumed=0
last_match=""
show() {
  local line=$1
  if [ $raw -eq 0 ]; then
    case $line in
      "Recv: "* | "Send: "* | "Raw: "* | "----" | "<"*) return ;;
    esac
  fi
  printf '%s\n' "$line"
}
wait_for() {
  local pattern=$1 deadline=$((SECONDS + timeout)) line
  while :; do
    while IFS= read -r line; do
      consumed=$((consumed + 1))
      show "$line"
      if [[ $line =~ $pattern ]]; then
        last_match=$line
        return 0
      fi
    done < <(tail -n +$((consumed + 1)) "$work/out")
    kill -0 "$dbgp_pid" 2>/dev/null || fail "vireo-dbgp ended while waiting for: $pattern"
    [ $SECONDS -lt $deadline ] || fail "timed out after ${timeout}s waiting for: $pattern"
    sleep 0.1
  done
}
# A record printed for a packet ends with the "----" of its read.
wait_record() {
  wait_for "$1"
  wait_for '^----$'
}
send() {
  printf '> %s\n' "$1"
  printf '%s\n' "$1" >&3
}

wait_for '^Listening on 127\.0\.0\.1:[0-9]+$'
port=${last_match##*:}

php -dxdebug.mode=debug -dxdebug.start_with_request=yes \
  -dxdebug.client_host=127.0.0.1 -dxdebug.client_port="$port" \
  "$script" >"$work/php.out" 2>&1 &
php_pid=$!

wait_record '^init: '
send ".break $script $break_line"
send ".run"
wait_record '^break: '
send ".stack"
wait_record '^stack: '
send ".context 0"
wait_record '^context 0:'
for _ in 1 2; do
  send ".step_over"
  wait_record '^break: '
  send ".stack"
  wait_record '^stack: '
done
send ".eval $expression"
wait_record '^eval:'
send ".run"
wait_record '^break: stopped=1'
# The engine has finished the script and waits for a last word before it
# closes the connection.
send ".run"
wait_for '^Disconnect: '

exec 3>&-
for _ in $(seq $((timeout * 10))); do
  kill -0 "$dbgp_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$dbgp_pid" 2>/dev/null && fail "vireo-dbgp did not end after its input closed"
wait "$dbgp_pid" || fail "vireo-dbgp ended with status $?"
dbgp_pid=""
while IFS= read -r line; do show "$line"; done < <(tail -n +$((consumed + 1)) "$work/out")
wait "$php_pid" || fail "php ended with status $?"
php_pid=""
echo "The script printed:"
sed 's/^/  /' "$work/php.out"
