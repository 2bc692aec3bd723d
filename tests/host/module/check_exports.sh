#!/bin/sh
# The module's dynamic symbol table defines the six entry points and nothing
# else a host could look up.
set -eu
actual=$(nm -D --defined-only "$1" | awk '{print $NF}' | sort)
expected=$(printf '%s\n' beNotified getFuncsArray getName isUnicode messageProc setInfo)
if [ "$actual" != "$expected" ]; then
  echo "defined dynamic symbols of $1:"
  echo "$actual"
  exit 1
fi
