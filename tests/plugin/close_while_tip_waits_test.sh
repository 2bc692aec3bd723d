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
fail() {
  echo "close_while_tip_waits: $*" >&2
  [ -s "$work/host.err" ] && sed 's/^/vireo-host: /' "$work/host.err" >&2
  [ -s "$work/engine.log" ] && sed 's/^/engine got: /' "$work/engine.log" >&2
  exit 1
}
# shellcheck source=scripts/x-session.sh
. "$here/../../scripts/x-session.sh"
asked_property() { grep -q '^property_get ' "$work/engine.log" 2>/dev/null; }
asked_stack() { grep -q '^stack_get ' "$work/engine.log" 2>/dev/null; }

choose_free_port
mkdir -p "$work/config"
printf '[Misc]\nlisten_port=%s\n' "$port" >"$work/config/vireo.ini"

start_virtual_display
export XDG_CONFIG_HOME=$work/xdg
start_host_with_layout "$file"
choose_debugger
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
