#!/usr/bin/env bash
# Installs the Debian packages Vireo needs when any is missing. Quick when
# everything is there: it only asks dpkg.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libpugixml-dev qt6-base-dev libqscintilla2-qt6-dev
  php-cli php-xdebug xvfb time xdotool iproute2 curl
  desktop-file-utils dpkg-dev
  # Xdebug's DBGp proxy (third_party/dbgp-tools), built for the proxy
  # tests from Debian's Go and Go libraries, so no Go module is fetched.
  golang-go golang-github-google-uuid-dev golang-github-pborman-getopt-dev
  golang-golang-x-net-dev golang-golang-x-text-dev golang-github-logrusorgru-aurora-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
