#!/usr/bin/env bash
# vireo-dbgp exits with status 2 for a bad option and for a port that cannot
# be opened, and with 0 when its input ends and no engine is connected.
set -uo pipefail
dbgp=$1
work=$(mktemp -d)
first=""
trap '[ -n "$first" ] && kill "$first" 2>/dev/null; rm -rf "$work"' EXIT
failed=0

expect() {  # expect STATUS STDERR-TEXT ARGS...
  local want=$1 text=$2 status
  shift 2
  "$dbgp" "$@" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  if [ $status -ne "$want" ] || ! grep -qF -- "$text" "$work/err"; then
    echo "FAIL: vireo-dbgp $*: status $status (want $want), stderr:"; cat "$work/err"
    failed=1
  fi
}

expect 2 'unknown option "--bogus"' --bogus
expect 2 'bad port "70000"' --port 70000
expect 2 'bad bind address "no.such.address"' --bind no.such.address
expect 2 'option --map needs a value' --map

# Hold a port with one instance, then ask a second one for it.
mkfifo "$work/in"
"$dbgp" --bind 127.0.0.1 --port 0 <"$work/in" >"$work/first" 2>&1 &
first=$!
exec 3>"$work/in"
for _ in $(seq 100); do
  grep -q '^Listening on ' "$work/first" && break
  sleep 0.1
done
port=$(sed -n 's/^Listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/first")
if [ -z "$port" ]; then
  echo "FAIL: no listening line:"; cat "$work/first"
  exit 1
fi
expect 2 "vireo-dbgp: cannot listen on 127.0.0.1:$port" --bind 127.0.0.1 --port "$port"

# Input ends with no engine connected: a clean end.
exec 3>&-
wait "$first"
status=$?
first=""
if [ $status -ne 0 ]; then
  echo "FAIL: status $status after the input closed"
  failed=1
fi
exit $failed
