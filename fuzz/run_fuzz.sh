#!/bin/sh
# Runs the packet-reader fuzzer on a copy of the seed corpus.
#   run_fuzz.sh FUZZER WORKDIR [libFuzzer options...]
# WORKDIR receives the working corpus (seeds plus the inputs found), crash
# reproducers under artifacts/, and, through TMPDIR (which must point at a
# private directory), the source copies the reader writes. The exit code is
# libFuzzer's: non-zero on any finding.
set -eu
fuzzer=$1
work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
: "${TMPDIR:?TMPDIR must name a private directory for the source copies}"

mkdir -p "$work/corpus" "$work/artifacts" "$TMPDIR"
cp "$here"/corpus/* "$work/corpus/"
exec "$fuzzer" -dict="$here/dbgp.dict" -artifact_prefix="$work/artifacts/" "$@" "$work/corpus"
