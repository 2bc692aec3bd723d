#!/bin/sh
# The module's dynamic symbol table defines the six entry points and nothing
# else a host could look up. Local entries of that table (the sanitized build
# leaves some for the type information of the standard library's shared
# pointers) bind nothing, so only the global ones count.
set -eu
actual=$(nm -D --defined-only --extern-only "$1" | awk '{print $NF}' | sort)
expected=$(printf '%s\n' beNotified getFuncsArray getName isUnicode messageProc setInfo)
if [ "$actual" != "$expected" ]; then
  echo "defined dynamic symbols of $1:"
  echo "$actual"
  exit 1
fi
