#!/bin/bash
# The scale run through Xdebug's DBGp proxy (bench_proxy_scale), in a
# network namespace with only the loopback device: the proxy takes engines
# on every address there (127.0.0.2 ... 127.0.0.9) and nothing outside can
# reach it. Needs root (or user namespaces) for unshare.
# Usage: bench/proxy_scale.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
proxy="$build/third_party/dbgp-tools/dbgpProxy"
[[ -x $proxy ]] || { echo "proxy_scale: $proxy is not built (scripts/setup.sh installs Go; then build)" >&2; exit 1; }
# Each 127.0.0.K gets a route with itself as the source, so that an engine
# sent to 127.0.0.K reaches the proxy from 127.0.0.K (by default every
# loopback connection comes from 127.0.0.1).
exec unshare -n sh -c 'ip link set lo up &&
  for k in 2 3 4 5 6 7 8 9; do ip route add local 127.0.0.$k/32 dev lo src 127.0.0.$k table local; done &&
  exec "$0" "$1" "$2"' \
  "$build/bench/bench_proxy_scale" "$proxy" "$here/proxy_scale.php"
