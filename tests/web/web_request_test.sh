#!/usr/bin/env bash
# The README's web-request commands against the real programs: PHP's
# built-in server with xdebug.start_with_request=trigger, curl requests with
# and without the XDEBUG_TRIGGER cookie or query parameter, and vireo-dbgp
# stopping in the app with its $_SESSION and $_POST; then the same app seen
# by the engine under another folder, placed by a --map row.
set -uo pipefail
dbgp=$(realpath "$1")
app=$(realpath "$(dirname "$0")/app")
work=$(mktemp -d)
dbgp_pid="" server_pid=""
cleanup() {
  exec 3>&- 2>/dev/null
  for pid in $server_pid $dbgp_pid; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
for tool in php curl; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

wait_for() {  # wait_for PATTERN: a line of vireo-dbgp's output
  for _ in $(seq 300); do
    grep -qE -- "$1" "$work/out" && return 0
    sleep 0.1
  done
  return 1
}
# A port of 127.0.0.1 that nothing listens on now.
free_port() {
  php -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo explode(":", stream_socket_get_name($s, false))[1];'
}

# start_session [--map ROW]: vireo-dbgp on a free port, and the built-in
# server of the app's folder ($root) that calls it on a trigger, at
# $client_host or, with $discover set, at the address the request came from.
client_host=127.0.0.1 discover=
start_session() {
  rm -f "$work/in" "$work/out"
  mkfifo "$work/in"
  "$dbgp" --trace --bind 127.0.0.1 --port 0 "$@" <"$work/in" >"$work/out" 2>"$work/err" &
  dbgp_pid=$!
  exec 3>"$work/in"
  wait_for '^Listening on 127\.0\.0\.1:' || { fail "vireo-dbgp does not listen: $(cat "$work/err")"; exit 1; }
  dbgp_port=$(sed -n 's/^Listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/out")
  web_port=$(free_port)
  (cd "$root" && exec php -dxdebug.mode=debug -dxdebug.start_with_request=trigger -dxdebug.client_host="$client_host" \
    $discover -dxdebug.client_port="$dbgp_port" -S "127.0.0.1:$web_port" router.php) >"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$web_port/" && return 0
    sleep 0.1
  done
  fail "the built-in server did not answer: $(cat "$work/server.log")"
  exit 1
}
stop_session() {
  exec 3>&-
  kill "$server_pid" "$dbgp_pid" 2>/dev/null
  wait "$server_pid" "$dbgp_pid" 2>/dev/null
  server_pid="" dbgp_pid=""
}
# request NAME CURL-ARGS...: a request in the background, its body in NAME.
request() {
  local name=$1
  shift
  curl -s -b "$work/jar" -c "$work/jar" -o "$work/$name" "$@" &
  curl_pid=$!
}
lines_of() { grep -c -- "$1" "$work/out"; }
# The Nth engine has announced itself: on to the first breakpoint.
run_engine() {
  for _ in $(seq 300); do
    [ "$(lines_of '^init: ')" -ge "$1" ] && { printf '.run\n' >&3; return 0; }
    sleep 0.1
  done
  fail "engine $1 did not connect: $(cat "$work/server.log")"
}
# At a break: the value of an expression, then on to the end of the request.
expect_value() {  # expect_value LINE EXPRESSION RECORD
  wait_for "^break: stopped=0 state=dsBreak at .*/router\\.php:$1\$" || { fail "no stop at line $1: $(tail -5 "$work/out")"; return; }
  printf '.get %s\n' "$2" >&3
  wait_for "^get: $(printf '%s' "$3" | sed 's/[][\.*^$|()]/\\&/g')\$" || fail "no \"get: $3\": $(grep '^get:' "$work/out")"
  printf '.run\n' >&3
  wait_for '^break: stopped=1 state=dsStopping$' && printf '.run\n' >&3
}

root=$app
start_session
printf '.break %s/router.php 10\n.break %s/router.php 19\n' "$app" "$app" >&3
wait_for '^breakpoint: kept for the next engine: .*router\.php:19$' || fail "the breakpoints were not kept"

# Without a trigger the request runs without the debugger.
curl -s -b "$work/jar" -c "$work/jar" -o "$work/plain" "http://127.0.0.1:$web_port/visit"
grep -qx 'visits: 1' "$work/plain" || fail "the plain request answered: $(cat "$work/plain")"
[ "$(lines_of '^Accept:')" -eq 0 ] || fail "an engine connected without the trigger"

# The trigger as a query parameter: a stop in the same session.
request visit "http://127.0.0.1:$web_port/visit?XDEBUG_TRIGGER=1"
run_engine 1
expect_value 10 "\$_SESSION['visits']" "\$_SESSION['visits'] = int: 2"
wait "$curl_pid"
grep -qx 'visits: 2' "$work/visit" || fail "the debugged request answered: $(cat "$work/visit")"

# The trigger as a cookie, as a browser extension sets it, on a form POST.
request signup -b XDEBUG_TRIGGER=1 --data-urlencode 'name= Ann B ' "http://127.0.0.1:$web_port/signup"
run_engine 2
expect_value 19 "\$_POST['name']" "\$_POST['name'] = string:  Ann B "
wait "$curl_pid"
grep -qx 'welcome, Ann B' "$work/signup" || fail "the form answered: $(cat "$work/signup")"
[ "$(lines_of '^Accept:')" -eq 2 ] || fail "not one engine per triggered request: $(grep '^Accept:' "$work/out")"
stop_session

# The app runs from another folder (as in a container at /var/www/app) and
# is edited here: a --map row places the engine's files in the local copy.
remote=$work/srv/app
mkdir -p "$remote"
cp "$app/router.php" "$remote/"
root=$remote
rm -f "$work/jar"
start_session --map ";;file://$remote/;$app/"
printf '.break %s/router.php 10\n' "$app" >&3
request mapped "http://127.0.0.1:$web_port/visit?XDEBUG_TRIGGER=1"
run_engine 1
wait_for "^break: stopped=0 state=dsBreak at $(printf '%s' "$app" | sed 's/[][\.*^$]/\\&/g')/router\\.php:10\$" ||
  fail "the mapped stop is not in the local file: $(grep -E '^(break|breakpoint|init)' "$work/out")"
printf '.run\n' >&3
wait_for '^break: stopped=1 state=dsStopping$' && printf '.run\n' >&3
wait "$curl_pid"
grep -qx 'visits: 1' "$work/mapped" || fail "the mapped request answered: $(cat "$work/mapped")"
stop_session

# A team on one server: one row per developer, by the server's address and
# the IDE key of the trigger's value, maps the same remote folder to each
# developer's own copy. Ann's row comes first, so a row taken without its
# key would place Bob's stop in Ann's folder. The server finds Bob's
# debugger by the address his request came from, not by client_host (a
# loopback address nothing listens on, so a connection there would fail).
mkdir -p "$work/ann" "$work/bob"
cp "$app/router.php" "$work/ann/"
cp "$app/router.php" "$work/bob/"
rm -f "$work/jar"
client_host=127.0.0.2 discover=-dxdebug.discover_client_host=1
start_session --map "127.0.0.1;ann;file://$remote/;$work/ann/" --map "127.0.0.1;bob;file://$remote/;$work/bob/"
printf '.break %s/router.php 10\n' "$work/bob" >&3
request team -b XDEBUG_SESSION=bob "http://127.0.0.1:$web_port/visit"
run_engine 1
grep -q '^init: .* idekey=bob server=127\.0\.0\.1$' "$work/out" || fail "the trigger's value is not the IDE key: $(grep '^init:' "$work/out")"
wait_for "^break: stopped=0 state=dsBreak at $(printf '%s' "$work/bob" | sed 's/[][\.*^$]/\\&/g')/router\\.php:10\$" ||
  fail "Bob's stop is not in his folder: $(grep -E '^(break|breakpoint|init)' "$work/out")"
printf '.run\n' >&3
wait_for '^break: stopped=1 state=dsStopping$' && printf '.run\n' >&3
wait "$curl_pid"
stop_session
exit $failed
