#!/usr/bin/env bash
# Requests that take turns: PHP's built-in server with parallel workers and
# Xdebug on a trigger, one request stopped at a breakpoint in vireo-dbgp and
# ten more with the trigger cookie fired at once. The stopped one stays the
# active engine with its stop, the ten wait in .engines with their URIs, and
# each, switched to, runs to its end; every curl gets the page.
set -uo pipefail
dbgp=$(realpath "$1")
app=$(realpath "$(dirname "$0")/app")
work=$(mktemp -d)
dbgp_pid="" server_pid="" curl_pids=""
cleanup() {
  exec 3>&- 2>/dev/null
  for pid in $curl_pids $server_pid $dbgp_pid; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
for tool in php curl; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
lines_of() { grep -c -- "$1" "$work/out"; }
wait_count() {  # wait_count PATTERN N: N lines of vireo-dbgp's output match
  for _ in $(seq 150); do
    [ "$(lines_of "$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
free_port() {
  php -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo explode(":", stream_socket_get_name($s, false))[1];'
}

mkfifo "$work/in"
"$dbgp" --trace --bind 127.0.0.1 --port 0 <"$work/in" >"$work/out" 2>"$work/err" &
dbgp_pid=$!
exec 3>"$work/in"
wait_count '^Listening on 127\.0\.0\.1:' 1 || { fail "vireo-dbgp does not listen: $(cat "$work/err")"; exit 1; }
dbgp_port=$(sed -n 's/^Listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/out")
web_port=$(free_port)
(cd "$app" && PHP_CLI_SERVER_WORKERS=40 exec php -dxdebug.mode=debug -dxdebug.start_with_request=trigger \
  -dxdebug.client_host=127.0.0.1 -dxdebug.client_port="$dbgp_port" -S "127.0.0.1:$web_port" router.php) \
  >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$web_port/" && break
  sleep 0.1
done
printf '.break %s/router.php 10\n' "$app" >&3
wait_count '^breakpoint: kept for the next engine: .*router\.php:10$' 1 || fail "the breakpoint was not kept"

# Each request its own session (no cookie jar), so that none waits for
# another's session lock.
request() {  # request N
  curl -s -m 60 -b XDEBUG_TRIGGER=1 -o "$work/body$1" "http://127.0.0.1:$web_port/visit?n=$1" &
  curl_pids="$curl_pids $!"
}
request 1
wait_count '^init: ' 1 || { fail "the first request did not connect: $(cat "$work/server.log")"; exit 1; }
printf '.run\n' >&3
wait_count '^break: stopped=0 state=dsBreak at .*/router\.php:10$' 1 || { fail "no first stop: $(tail "$work/out")"; exit 1; }
# A burst can hand two connections to one worker of PHP's server, which then
# serves the second only after the first has ended: a tenth of a second
# between them lets each worker take one.
for n in $(seq 2 11); do request "$n"; sleep 0.1; done
wait_count '^waiting: ' 10 || fail "not ten waiting engines: $(grep -E '^(waiting|active|Accept)' "$work/out")"
printf '.engines\n' >&3
wait_count '^engines: 11$' 1 || fail "not eleven engines listed: $(grep -A12 '^engines:' "$work/out")"
sleep 0.3
grep -qE '^  \* 1 .*/visit\?n=1.*router\.php:10' "$work/out" || fail "the first is not the active one at its stop: $(grep -A12 '^engines:' "$work/out")"
for n in $(seq 2 11); do
  grep -qE "^    [0-9]+ .*GET /visit\\?n=$n\\b" "$work/out" || fail "request $n is not listed: $(grep -A12 '^engines:' "$work/out")"
done
[ "$(lines_of '^active: ')" -eq 0 ] || fail "a newcomer took the active place: $(grep '^active:' "$work/out")"
printf '.get $_GET[%sn%s]\n' "'" "'" >&3
wait_count "^get: \\\$_GET\\['n'\\] = string: 1\$" 1 || fail "the active engine is not the first request: $(grep '^get:' "$work/out")"

# Release them one by one: the active one to its end, then the first listed.
for k in $(seq 1 11); do
  if [ "$k" -gt 1 ]; then
    printf '.switch 1\n.run\n' >&3
    wait_count '^break: stopped=0 state=dsBreak at .*/router\.php:10$' "$k" || { fail "engine $k did not stop: $(tail "$work/out")"; break; }
  fi
  printf '.run\n' >&3
  wait_count '^break: stopped=1 state=dsStopping$' "$k" || { fail "engine $k did not end: $(tail "$work/out")"; break; }
  printf '.run\n' >&3
  wait_count '^Disconnect: ' "$k" || { fail "engine $k did not go: $(tail "$work/out")"; break; }
done
for pid in $curl_pids; do wait "$pid" || fail "a request failed"; done
curl_pids=""
for n in $(seq 1 11); do
  grep -qx 'visits: 1' "$work/body$n" 2>/dev/null || fail "request $n answered: $(cat "$work/body$n" 2>/dev/null)"
done
exec 3>&-
kill "$server_pid" "$dbgp_pid" 2>/dev/null
wait "$server_pid" "$dbgp_pid" 2>/dev/null
server_pid="" dbgp_pid=""
exit $failed
