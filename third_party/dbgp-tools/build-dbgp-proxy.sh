#!/bin/bash
# Builds Xdebug's DBGp proxy (dbgpProxy) from the archive beside this script
# into OUT, with Debian's Go and Go libraries (scripts/setup.sh installs
# them) in GOPATH mode and with the module proxy off: nothing is fetched.
# Usage: build-dbgp-proxy.sh OUT [WORKDIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "$1")
archive=$(ls "$here"/dbgp-tools-*.tar.gz | head -1)
work=${2:-}
if [[ -z $work ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
command -v go >/dev/null || { echo "build-dbgp-proxy: Go is missing; run scripts/setup.sh (it installs golang-go and the proxy's Go libraries)" >&2; exit 1; }
src="$work/src/github.com/derickr"
rm -rf "$src"
mkdir -p "$src"
tar -xzf "$archive" -C "$src"
# The console colour wrapper for Windows is not packaged by Debian; the
# proxy writes to standard output directly instead.
sed -i 's#"github.com/bitbored/go-ansicon" // BSD-3##; s#ansicon.Convert(os.Stdout)#os.Stdout#' "$src/dbgp-tools/dbgpProxy/main.go"
cd "$src/dbgp-tools/dbgpProxy"
GO111MODULE=off GOPROXY=off GOFLAGS= GOPATH="$work:/usr/share/gocode" GOCACHE="$work/cache" go build -o "$out" .
