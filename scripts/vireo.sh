#!/usr/bin/env bash
# Debugs a PHP script in vireo-host with the Vireo plugin.
#
#   scripts/vireo.sh [--run] [FILE.php]     with a display
#   scripts/vireo.sh --scripted [FILE.php]  the scripted session (the default
#                                           when there is no display)
#
# With a display it installs what is missing, builds, starts vireo-host with
# FILE (default examples/hello.php), opens the debugger window from the
# plugin's menu, listening on the port of vireo.ini (9003 unless set), and
# says how to start the script under Xdebug (Ctrl+Shift+F5, "Debug Current
# File" in the plugin's menu); --run presses it too.
#
# Without a display ($DISPLAY unset) it runs a scripted session in a virtual
# display (Xvfb) through the real user interface, with real X input events
# from outside (xdotool): the "&Debugger" menu command, a Ctrl+click
# breakpoint in the margin, Ctrl+Shift+F5 ("Debug Current File") and the
# engine stopping there, F8 and F7, the value
# tooltip over a variable and Shift+F9 to the end. It prints each step and
# writes a screenshot of each step to a folder it names
# (VIREO_SHOTS_DIR, default build/vireo-session). The scripted session's
# breakpoint and pointer lines are those of examples/hello.php.
#
# VIREO_NO_BUILD=1 skips set-up and build; VIREO_BUILD_DIR names the build
# directory (default build).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=interactive
[ -z "${DISPLAY:-}" ] && mode=scripted
run=0
file=examples/hello.php
while [ $# -gt 0 ]; do
  case $1 in
    --run) run=1 ;;
    --scripted) mode=scripted ;;
    -h | --help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "vireo: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) file=$1 ;;
  esac
  shift
done
[ -f "$file" ] || { echo "vireo: $file is not a file" >&2; exit 2; }
file=$(realpath "$file")
build=${VIREO_BUILD_DIR:-build}
timeout=${VIREO_TIMEOUT:-30}

if [ -z "${VIREO_NO_BUILD:-}" ]; then
  scripts/setup.sh
  mkdir -p "$build"
  echo "vireo: building into $build/ (output in $build/vireo-build.log)"
  if ! { cmake -S . -B "$build" -G Ninja && cmake --build "$build" --target vireo-host vireoPlugin vireo-screen-shot; } \
      >"$build/vireo-build.log" 2>&1; then
    tail -n 30 "$build/vireo-build.log"
    echo "vireo: the build failed" >&2
    exit 1
  fi
fi
host_exe=$build/hostapp/vireo-host
module=$build/hostapp/plugins/vireoPlugin/vireoPlugin.so
shot_exe=$build/tools/screen_shot/vireo-screen-shot
for f in "$host_exe" "$module"; do
  [ -e "$f" ] || { echo "vireo: $f is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d)
fail() {
  echo "vireo: $*" >&2
  [ -s "$work/host.err" ] && sed 's/^/vireo-host: /' "$work/host.err" >&2
  exit 1
}
# shellcheck source=scripts/x-session.sh
. scripts/x-session.sh

alive() { kill -0 "$1" 2>/dev/null; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# The script the plugin started: vireo-host's own child process.
find_php() {
  php_pid=$(ps --ppid "$host_pid" -o pid= | head -n 1 | tr -d ' ')
  [ -n "$php_pid" ]
}

# Debug Current File, by its shortcut.
debug_current_file() {
  xdotool windowfocus --sync "$host_window" 2>/dev/null || xdotool windowactivate --sync "$host_window"
  xdotool key ctrl+shift+F5
}

if [ $mode = interactive ]; then
  config_dir=${XDG_CONFIG_HOME:-$HOME/.config}/vireo-host/plugins/config
  port=$(sed -n 's/^[[:space:]]*listen_port[[:space:]]*=[[:space:]]*\([0-9]*\).*/\1/p' "$config_dir/vireo.ini" 2>/dev/null | head -n 1)
  port=${port:-9003}
  "$host_exe" "$file" 2>"$work/host.err" &
  host_pid=$!
  pids+=("$host_pid")
  if command -v xdotool >/dev/null; then
    find_host_window
    choose_debugger
    wait_until "the debugger to listen on port $port" listening "$port"
    echo "vireo: the debugger listens on port $port."
    if [ $run -eq 1 ]; then
      debug_current_file
      wait_until "the script to start" find_php
      echo "vireo: Debug Current File started the script under Xdebug (its output is in the Output window)."
    fi
  else
    echo "vireo: choose Plugins > Vireo > Debugger to open the debugger window."
  fi
  if [ $run -eq 0 ] || ! command -v xdotool >/dev/null; then
    echo "vireo: press Ctrl+Shift+F5 (Plugins > Vireo > Debug Current File) to debug the script under Xdebug."
  fi
  echo "vireo: Ctrl+click the margin to set a breakpoint; F7/F8 step, Shift+F9 runs; close vireo-host to end."
  wait "$host_pid" || true
  exit 0
fi

# --- the scripted session ---
for tool in Xvfb xdotool php ss; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
[ -x "$shot_exe" ] || fail "$shot_exe is missing; build first"
shots=${VIREO_SHOTS_DIR:-$build/vireo-session}
mkdir -p "$shots"
rm -f "$shots"/[0-9][0-9]-*.png
shots=$(realpath "$shots")

choose_free_port
mkdir -p "$work/config"
# The local variables at every break, so that the pictures show them.
printf '[Misc]\nlisten_port=%s\nrefresh_local=1\n' "$port" >"$work/config/vireo.ini"

start_virtual_display

step=0
shot() {
  step=$((step + 1))
  local name
  name=$(printf '%02d-%s.png' "$step" "$1")
  sleep 0.3
  "$shot_exe" "$shots/$name" || fail "cannot take the screenshot $name"
  echo "      screenshot: $shots/$name"
}
say() { printf 'step %d: %s\n' "$((step + 1))" "$*"; }

say "vireo-host starts with $file (display $DISPLAY)"
start_host_with_layout "$file"
shot started

say 'Plugins > Vireo > "&Debugger": the debugger window docks at the bottom and listens on port '"$port"
choose_debugger
wait_until "the debugger to listen on port $port" listening "$port"
shot debugger

say "Ctrl+click in the margin of line 7 (inside greet()): a breakpoint"
# shellcheck disable=SC2046
xdotool mousemove $(margin_point 7)
xdotool keydown ctrl click 1 keyup ctrl
shot breakpoint

echo "      Ctrl+Shift+F5 (Debug Current File): php runs the script under Xdebug"
debug_current_file
wait_until "Debug Current File to start php" find_php
pids+=("$php_pid")
echo "      php: $(tr '\0' ' ' <"/proc/$php_pid/cmdline")"
sleep 3
alive "$php_pid" || fail "the script ran to its end without stopping at the breakpoint"
say "the engine stopped at the breakpoint: the editor shows line 7, the stack and the variables"
shot break

say "F8 (Step Over): back in the main script"
xdotool key F8
sleep 2
shot step-over

say "F7 (Step Into): the next statement"
xdotool key F7
sleep 2
shot step-into

say 'the mouse rests over $message in line 16: its value as a tooltip'
# shellcheck disable=SC2046
xdotool mousemove $(text_point 16 8)
sleep 0.3
# shellcheck disable=SC2046
xdotool mousemove $(text_point 16 9)
sleep 3
shot tooltip

say "Shift+F9 (Run): the script runs to its end"
xdotool mousemove 5 5
xdotool key shift+F9
wait_until "the script to end" ended "$php_pid"
shot end

echo "The script's output and its exit status are in the Output window."
echo "vireo: the screenshots of each step are in $shots"
