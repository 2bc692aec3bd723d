#!/bin/sh
# Runs a fuzzer on a copy of its seed corpus.
#   run_fuzz.sh FUZZER SEEDS DICT WORKDIR [libFuzzer options...]
# SEEDS is the folder of seeds, DICT a dictionary or "-" for none. WORKDIR
# receives the working corpus (seeds plus the inputs found), crash
# reproducers under artifacts/, and, through TMPDIR (which must point at a
# private directory), the files the target writes. The exit code is
# libFuzzer's: non-zero on any finding.
set -eu
fuzzer=$1
seeds=$2
dict=$3
work=$4
shift 4
: "${TMPDIR:?TMPDIR must name a private directory for the files the target writes}"

mkdir -p "$work/corpus" "$work/artifacts" "$TMPDIR"
cp "$seeds"/* "$work/corpus/"
if [ "$dict" = "-" ]; then
  exec "$fuzzer" -artifact_prefix="$work/artifacts/" "$@" "$work/corpus"
fi
exec "$fuzzer" -dict="$dict" -artifact_prefix="$work/artifacts/" "$@" "$work/corpus"
