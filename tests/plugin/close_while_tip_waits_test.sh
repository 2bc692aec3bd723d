#!/bin/bash
# vireo-host closed (Ctrl+Q) while the value tip waits for an engine that
# never answers: the process ends within a second and the debugger's port is
# free. Driven with real X input in a virtual display; the engine connects,
# stops at a break and keeps property_get unanswered.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
file=$(realpath "$here/../../examples/hello.php")
host_exe=$build/hostapp/vireo-host
timeout=30

work=$(mktemp -d)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "close_while_tip_waits: $*" >&2
  [ -s "$work/host.err" ] && sed 's/^/vireo-host: /' "$work/host.err" >&2
  [ -s "$work/engine.log" ] && sed 's/^/engine got: /' "$work/engine.log" >&2
  exit 1
}
wait_until() {
  local what=$1 deadline=$((SECONDS + timeout))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "timed out after ${timeout}s waiting for $what"
    sleep 0.1
  done
}
listening() { ss -Hltn "sport = :$1" 2>/dev/null | grep -q LISTEN; }
asked_property() { grep -q '^property_get ' "$work/engine.log" 2>/dev/null; }
asked_stack() { grep -q '^stack_get ' "$work/engine.log" 2>/dev/null; }

port=""
for _ in $(seq 50); do
  candidate=$((20000 + RANDOM % 40000))
  if ! listening "$candidate"; then port=$candidate; break; fi
done
[ -n "$port" ] || fail "no free port found"
mkdir -p "$work/config"
printf '[Misc]\nlisten_port=%s\n' "$port" >"$work/config/vireo.ini"

Xvfb -displayfd 5 -screen 0 1000x700x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.err" &
pids+=("$!")
wait_until "the virtual display" test -s "$work/display"
export DISPLAY=":$(tr -d '\n' <"$work/display")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work/runtime
export XDG_CONFIG_HOME=$work/xdg
# The virtual display has no session bus. Looking for one, libdbus keeps a
# buffer to the process's end, which the sanitized run reports as a leak of
# the host; the exit status is part of what this test checks.
export DBUS_SESSION_BUS_ADDRESS=disabled:
mkdir -m 0700 "$XDG_RUNTIME_DIR"

VIREO_HOST_LAYOUT=$work/layout "$host_exe" --config-dir "$work/config" "$file" >"$work/host.out" 2>"$work/host.err" &
host_pid=$!
pids+=("$host_pid")
host_window=$(timeout "$timeout" xdotool search --sync --onlyvisible --pid "$host_pid" --name '^vireo-host$' | head -n 1) ||
  fail "the vireo-host window did not appear"
wait_until "the editor's layout" test -s "$work/layout"
layout() { awk -v k="$1" '$1 == k { print $2 }' "$work/layout"; }
text_point() {
  echo $(($(layout viewport-x) + $(layout margin-0) + $(layout margin-1) + $2 * $(layout char-width) + 2)) \
    $(($(layout viewport-y) + ($1 - $(layout first-line)) * $(layout line-height) + $(layout line-height) / 2))
}

# Plugins > Vireo > &Debugger, with the keyboard.
xdotool windowfocus --sync "$host_window" 2>/dev/null || xdotool windowactivate --sync "$host_window"
xdotool key --delay 150 alt+p
sleep 0.5
xdotool key --delay 150 Right
sleep 0.3
xdotool key d
wait_until "the debugger to listen on port $port" listening "$port"

python3 "$here/silent_engine.py" "$port" "$file" "$work/engine.log" &
pids+=("$!")
wait_until "the engine to stop at its break" asked_stack
sleep 0.5

# The pointer rests over $message in line 16.
# shellcheck disable=SC2046
xdotool mousemove $(text_point 16 8)
sleep 0.2
# shellcheck disable=SC2046
xdotool mousemove $(text_point 16 9)
wait_until "the tip's property_get" asked_property

xdotool windowfocus --sync "$host_window" 2>/dev/null || true
start=$(date +%s%N)
xdotool key ctrl+q
deadline=$((start + 1000000000))
while kill -0 "$host_pid" 2>/dev/null; do
  [ "$(date +%s%N)" -lt "$deadline" ] || fail "vireo-host still runs 1 s after Ctrl+Q while the tip waits"
  sleep 0.02
done
ended=$(date +%s%N)
wait "$host_pid" || fail "vireo-host ended with status $?"
if listening "$port"; then fail "port $port is still taken after vireo-host ended"; fi
echo "vireo-host ended $(((ended - start) / 1000000)) ms after Ctrl+Q; port $port is free"
