#!/usr/bin/env bash
# Peak resident memory of reading the 8 MB context_get answer: runs
# bench_large_packet_memory without and with the read under /usr/bin/time -v
# and prints both peaks and their difference.
# Usage: bench/peak_memory.sh [path/to/bench_large_packet_memory] [--extended]
# (--extended: the answer as the engine sends it with extended properties)
set -euo pipefail

exe=${1:-"$(dirname "$0")/../build/bench/bench_large_packet_memory"}
form=${2:-}
if [ -n "$form" ] && [ "$form" != --extended ]; then
  echo "peak_memory.sh: the second argument can only be --extended" >&2
  exit 2
fi
if [ ! -x "$exe" ]; then
  echo "peak_memory.sh: no executable at $exe; pass its path" >&2
  exit 2
fi

peak_kb() {
  local report
  report=$(/usr/bin/time -v "$exe" "$1" $form 2>&1 >/dev/null) || {
    echo "$report" >&2
    exit 1
  }
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' <<<"$report"
}

baseline=$(peak_kb --baseline)
read=$(peak_kb --read)
echo "baseline Maximum resident set size: ${baseline} kB"
echo "read     Maximum resident set size: ${read} kB"
echo "difference: $((read - baseline)) kB ($(awk -v d=$((read - baseline)) 'BEGIN { printf "%.1f", d / 1024 }') MiB)"
