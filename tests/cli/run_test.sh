#!/usr/bin/env bash
# vireo-dbgp --run FILE.php ARGS: the script runs under PHP with Xdebug
# against vireo-dbgp's own listener, in the current folder, with its
# arguments as given; it stops at a breakpoint typed on the input, and
# vireo-dbgp ends when PHP ends, with PHP's exit status. A PHP that cannot
# be started is named, with status 127.
set -uo pipefail
dbgp=$(realpath "$1")
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir "$work/app dir"
script="$work/app dir/args.php"
cat >"$script" <<'PHP'
<?php
$seen = implode('|', array_slice($argv, 1));
echo "args: $seen\n";
echo 'cwd: ' . getcwd() . "\n";
exit(3);
PHP
cd "$work"

wait_for() {  # wait_for FILE PATTERN
  for _ in $(seq 300); do
    grep -qE -- "$2" "$1" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -qE -- "$2" "$1"
}

# A session: a breakpoint, the context there, run to the end.
mkfifo in
"$dbgp" --trace --bind 127.0.0.1 --port 0 --run "app dir/args.php" "Ann B" --port <in >out 2>err &
pid=$!
exec 3>in
wait_for out '^init: file=' || fail "no engine connected: $(cat out err)"
printf '.break %s 3\n.run\n' "$script" >&3
wait_for out "^break: stopped=0 state=dsBreak at $script:3\$" || fail "no break at line 3: $(cat out err)"
printf '.context 0\n' >&3
wait_for out '^  \$seen \[string\] = Ann B\|--port$' || fail "no \$seen in the context: $(cat out)"
printf '.run\n' >&3
# At its end the engine waits in "stopping" for a last word.
wait_for out '^break: stopped=1 state=dsStopping$' || fail "the script did not reach its end: $(cat out)"
printf '.run\n' >&3
wait "$pid"
status=$?
pid=""
exec 3>&-
[ $status -eq 3 ] || fail "status $status after the script's exit(3); stderr: $(cat err)"
grep -qxF 'args: Ann B|--port' out || fail "the script's own output is missing: $(cat out)"
grep -qxF "cwd: $work" out || fail "the script did not run in the current folder: $(grep cwd out)"

# The input ends at once: the engine runs on by itself, and vireo-dbgp
# still ends with the script, with its status.
"$dbgp" --bind 127.0.0.1 --port 0 --run "$script" </dev/null >out 2>err
status=$?
[ $status -eq 3 ] || fail "status $status with the input closed; stderr: $(cat err)"
grep -qxF 'args: ' out || fail "the script did not run to its end: $(cat out)"

# A PHP that cannot be started.
"$dbgp" --bind 127.0.0.1 --port 0 --php /no/such/php --run "$script" </dev/null >out 2>err
status=$?
[ $status -eq 127 ] || fail "status $status for a missing PHP"
grep -qF 'vireo-dbgp: Cannot start "/no/such/php"' err || fail "the missing PHP is not named: $(cat err)"
grep -qF -- '--php' err || fail "no hint of --php: $(cat err)"

exit $failed
