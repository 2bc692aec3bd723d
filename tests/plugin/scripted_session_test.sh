#!/bin/sh
# The scripted session of scripts/vireo.sh, as it runs without a display:
# it must finish every step and leave a picture of each.
set -eu
build=$1
shots=$2
rm -rf "$shots"
env -u DISPLAY VIREO_NO_BUILD=1 VIREO_BUILD_DIR="$build" VIREO_SHOTS_DIR="$shots" "$(dirname "$0")/../../scripts/vireo.sh"
for name in started debugger breakpoint break step-over step-into tooltip end; do
  ls "$shots"/[0-9][0-9]-"$name".png >/dev/null || { echo "no picture of the step $name" >&2; exit 1; }
done
