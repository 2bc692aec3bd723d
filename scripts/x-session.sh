# Driving vireo-host with real X input from outside (xdotool), in a virtual
# display (Xvfb) or the user's own. Sourced by scripts/vireo.sh and by the
# tests that drive the host the same way.
#
# The sourcing script sets work (a fresh folder), timeout (seconds),
# host_exe and fail (prints its message and exits), and starts its own
# processes by appending their pids to pids; they end, last first, when the
# script exits.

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

# Waits up to the timeout for a command to succeed.
wait_until() {
  local what=$1 deadline=$((SECONDS + timeout))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "timed out after ${timeout}s waiting for $what"
    sleep 0.1
  done
}

listening() { ss -Hltn "sport = :$1" 2>/dev/null | grep -q LISTEN; }

# Sets port to one nobody listens on now.
choose_free_port() {
  port=""
  local candidate
  for _ in $(seq 50); do
    candidate=$((20000 + RANDOM % 40000))
    if ! listening "$candidate"; then port=$candidate; break; fi
  done
  [ -n "$port" ] || fail "no free port found"
}

# A virtual display of its own, which the programs started after use.
start_virtual_display() {
  Xvfb -displayfd 5 -screen 0 1000x700x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.err" &
  pids+=("$!")
  wait_until "the virtual display" test -s "$work/display"
  export DISPLAY=":$(tr -d '\n' <"$work/display")"
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR=$work/runtime
  # The virtual display has no session bus. Looking for one, libdbus keeps a
  # buffer to the process's end, which a sanitized run reports as a leak of
  # the host.
  export DBUS_SESSION_BUS_ADDRESS=disabled:
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
}

# The host's main window, once it is on the screen.
find_host_window() {
  host_window=$(timeout "$timeout" xdotool search --sync --onlyvisible --pid "$host_pid" --name '^vireo-host$' | head -n 1) ||
    fail "the vireo-host window did not appear"
}

# vireo-host with the settings of $work/config and FILE open, writing where
# the editor draws its text to $work/layout; sets host_pid and host_window.
start_host_with_layout() {
  VIREO_HOST_LAYOUT=$work/layout "$host_exe" --config-dir "$work/config" "$1" >"$work/host.out" 2>"$work/host.err" &
  host_pid=$!
  pids+=("$host_pid")
  find_host_window
  wait_until "the editor's layout" test -s "$work/layout"
}

layout() { awk -v k="$1" '$1 == k { print $2 }' "$work/layout"; }
# The screen point of a line's symbol margin, or of a column of its text.
margin_point() {
  echo $(($(layout viewport-x) + $(layout margin-0) + $(layout margin-1) / 2)) \
    $(($(layout viewport-y) + ($1 - $(layout first-line)) * $(layout line-height) + $(layout line-height) / 2))
}
text_point() {
  echo $(($(layout viewport-x) + $(layout margin-0) + $(layout margin-1) + $2 * $(layout char-width) + 2)) \
    $(($(layout viewport-y) + ($1 - $(layout first-line)) * $(layout line-height) + $(layout line-height) / 2))
}

# Plugins > Vireo > &Debugger, with the keyboard.
choose_debugger() {
  xdotool windowfocus --sync "$host_window" 2>/dev/null || xdotool windowactivate --sync "$host_window"
  xdotool key --delay 150 alt+p
  sleep 0.5
  xdotool key --delay 150 Right
  sleep 0.3
  xdotool key d
}
