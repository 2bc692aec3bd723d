#!/usr/bin/env bash
# Runs each benchmark once on its smallest case and fails when one reports
# an error or does not end. It measures nothing: it catches a benchmark whose
# fake engine or set-up no longer matches the program (a benchmark that
# waits for an answer the window no longer asks for, or counts a message a
# change brought), which would otherwise show only when somebody next
# measures. Usage: run_once.sh BENCH_DIR (the build's bench/ folder).
set -uo pipefail
dir=${1:?usage: run_once.sh BENCH_DIR}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export DBUS_SESSION_BUS_ADDRESS=disabled:
failed=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT

run() {  # NAME TIMEOUT ARGS...
  local name=$1 limit=$2
  shift 2
  timeout "$limit" "$dir/$name" "$@" >"$out" 2>&1
  local rc=$?
  if [ $rc -ne 0 ] || grep -q "ERROR OCCURRED" "$out" || ! grep -q "^BM_" "$out"; then
    echo "FAIL $name (exit $rc):"
    grep -E "ERROR OCCURRED|error|Error" "$out" | head -20
    [ $rc -eq 124 ] && echo "  (did not end within ${limit} s)"
    grep -q "^BM_" "$out" || echo "  (no benchmark matched its filter)"
    failed=1
  else
    echo "ok   $name: $(grep -c "^BM_" "$out") benchmarks"
  fi
}

once=--benchmark_min_time=0.001
run bench_protocol 120 $once '--benchmark_filter=BM_SmallPacketsInOneRead/1000$|BM_LargePacket_ReadDBGP/extended|BM_LargePacket_Breakdown/standard|BM_ParseProperties'
run bench_var_tree 120 $once '--benchmark_filter=/5000$'
run bench_settings 60 $once '--benchmark_filter=/10000$'
run bench_session_file 120 $once '--benchmark_filter=/2000'
run bench_break_refresh 120 $once '--benchmark_filter=/0/'
run bench_engine_freeze 120 '--benchmark_filter=case:0/n:250/|case:1/n:1250/|case:2/n:12500/|case:3/n:25/|case:4/n:5000/|case:5/n:12/'
# These start php with Xdebug.
run bench_paging 120 $once '--benchmark_filter=BM_FirstPage|BM_FurtherPage'
run bench_step_felt 120 '--benchmark_filter=StepAsFelt/0/15/'
exit $failed
