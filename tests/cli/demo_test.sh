#!/usr/bin/env bash
# Runs the README's debug session against the real PHP engine and checks the
# records of every step, once with examples/hello.php and once with a copy in
# a directory whose name holds a space and a non-ASCII letter.
set -uo pipefail
dbgp=$1
work=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work/my dir ü"
cp "$root/examples/hello.php" "$work/my dir ü/hello.php"
failed=0

# The URI the engine reports for a local file: each byte outside
# A-Z a-z 0-9 - . _ ~ / percent-encoded.
uri_of() {
  local LC_ALL=C s=$1 out="" c i
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    case $c in
      [A-Za-z0-9._~/-]) out+=$c ;;
      *) out+=$(printf '%%%02X' "'$c") ;;
    esac
  done
  printf 'file://%s' "$out"
}

check() {  # check SCRIPT
  local script=$1 log=$work/transcript.txt
  echo "== $script"
  VIREO_DEMO_NO_BUILD=1 VIREO_DBGP="$dbgp" VIREO_DEMO_SCRIPT="$script" \
    "$root/scripts/demo.sh" --raw >"$log" 2>&1
  local status=$?
  cat "$log"
  if [ $status -ne 0 ]; then
    echo "FAIL: the demo ended with status $status"
    failed=1
    return
  fi
  local uri
  uri=$(uri_of "$script")
  local expected=(
    "Accept: 127.0.0.1"
    "> .break $script 7"
    "Send: property_get -i 1 -n \$_SERVER['REQUEST_METHOD'] -c 1"
    "Send: property_get -i 2 -n \$_SERVER['REQUEST_URI'] -c 1"
    "Send: feature_set -i 3 -n extended_properties -v 1"
    "Send: feature_get -i 4 -n notify_ok"
    "Send: feature_set -i 5 -n notify_ok -v 1"
    "Send: feature_get -i 6 -n resolved_breakpoints"
    "Send: feature_set -i 7 -n resolved_breakpoints -v 1"
    "Send: feature_set -i 8 -n max_depth -v 3"
    "Send: stdout -i 11 -c 1"
    "Send: breakpoint_set -i 13 -t line -f $uri -n 7"
    "break: stopped=0 state=dsBreak at $script:7"
    "break: stopped=0 state=dsBreak at $script:16"
    "break: stopped=0 state=dsBreak at $script:17"
    "stack: 2"
    "  #0 $script:7 greet (file)"
    "  #1 $script:15 {main} (file)"
    "  #0 $script:16 {main} (file)"
    "  #0 $script:17 {main} (file)"
    "context 0:"
    "  \$line [string] = Hello, Björn!"
    "  \$name [string] = Björn"
    "  \$times [int] = 2"
    "eval:"
    "  \$message [string] = Hello, Björn!\\nHello, Björn!\\n"
    "stream stdout: Hello, Björn!\\nHello, Björn!\\n"
    "stream stdout: Letters in all names: 13\\n"
    "break: stopped=1 state=dsStopping"
    "Disconnect: 127.0.0.1"
    "  Letters in all names: 13"
  )
  if ! grep -q "^init: file=.* language=PHP appid=[0-9]* idekey=.* server=127.0.0.1$" "$log" ||
    ! grep -qF "init: file=$script language=PHP" "$log"; then
    echo "FAIL: missing init record"
    failed=1
  fi
  for line in "${expected[@]}"; do
    if ! grep -qxF -- "$line" "$log"; then
      echo "FAIL: missing line: $line"
      failed=1
    fi
  done
  if ! grep -qxE "breakpoint: [0-9]+ $(printf '%s' "$script" | sed 's/[][\.*^$]/\\&/g'):7" "$log"; then
    echo "FAIL: the breakpoint's id is not announced"
    failed=1
  fi
  # The breakpoint and two steps.
  if [ "$(grep -c '^break: stopped=0 state=dsBreak at ' "$log")" -ne 3 ]; then
    echo "FAIL: expected three breaks"
    failed=1
  fi
  if ! grep -q '^----$' "$log" || ! grep -q '^Recv: <?xml' "$log"; then
    echo "FAIL: the protocol log is missing"
    failed=1
  fi
}

check "$root/examples/hello.php"
check "$work/my dir ü/hello.php"
exit $failed
