#!/usr/bin/env bash
# Installs the build tree the way a user does (cmake --install into a
# DESTDIR, or the Debian package made by cpack, unpacked), checks what went
# where, starts the installed vireo-host headless to see it load the installed
# plugin with no module skipped, and runs the README's debug session of
# examples/hello.php against PHP with Xdebug through the installed vireo-dbgp.
#
# install_test.sh cmake|deb BUILD_DIR WORK_DIR PLUGINS_DIR DOC_DIR
# (the last two relative to the prefix, as the build configured them).
set -uo pipefail
mode=$1
build=$2
work=$3
pluginsdir=$4
docdir=$5
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work"
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

case $mode in
  cmake)
    if ! DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
      cat "$work/install.log"
      echo "FAIL: cmake --install failed"
      exit 1
    fi
    ;;
  deb)
    if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
      cat "$work/cpack.log"
      echo "FAIL: cpack -G DEB failed"
      exit 1
    fi
    deb=$(ls "$work"/package/vireo_*.deb 2>/dev/null)
    [ -n "$deb" ] || { cat "$work/cpack.log"; echo "FAIL: cpack made no vireo_*.deb"; exit 1; }
    dpkg-deb --info "$deb" >"$work/info" || fail "dpkg-deb --info $deb failed"
    dpkg-deb --contents "$deb" >"$work/contents" || fail "dpkg-deb --contents $deb failed"
    cat "$work/info"
    field() { sed -n "s/^ $1: //p" "$work/info"; }
    [ "$(field Package)" = vireo ] || fail "the package is not called vireo"
    version=$(sed -n 's/^project(Vireo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
    [ "$(field Version)" = "$version" ] || fail "the package's version is not the project's $version"
    [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "the package is not for this machine's architecture"
    [ -n "$(field Maintainer)" ] || fail "the package names no maintainer"
    [ -n "$(field Description)" ] || fail "the package has no description"
    # What the programs and the plugin load at run time; pugixml is linked in.
    depends=$(field Depends)
    for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqscintilla2-qt6 libstdc++6 libc6; do
      grep -q "\(^\|, \)$lib[^,]* (>= " <<<"$depends" || fail "Depends lacks $lib (with its version): $depends"
    done
    grep -q pugixml <<<"$depends" && fail "Depends names pugixml, which is linked statically: $depends"
    recommends=$(field Recommends)
    for p in php-cli php-xdebug; do
      grep -q "\(^\|, \)$p\($\|,\)" <<<"$recommends" || fail "Recommends lacks $p: $recommends"
    done
    for f in usr/bin/vireo-host usr/bin/vireo-dbgp "usr/$pluginsdir/vireoPlugin/vireoPlugin.so" \
      usr/share/applications/vireo-host.desktop usr/share/icons/hicolor/16x16/apps/vireo-host.png \
      "usr/$docdir/README.md" "usr/$docdir/licenses/pugixml.txt"; do
      grep -q " \./$f$" "$work/contents" || fail "the package does not hold /$f"
    done
    dpkg-deb -x "$deb" "$work/root" || fail "cannot unpack $deb"
    ;;
  *)
    echo "usage: install_test.sh cmake|deb BUILD_DIR WORK_DIR PLUGINS_DIR DOC_DIR" >&2
    exit 2
    ;;
esac

prefix=$(realpath "$work/root/usr")
plugin=$prefix/$pluginsdir/vireoPlugin/vireoPlugin.so
for f in bin/vireo-host bin/vireo-dbgp "$pluginsdir/vireoPlugin/vireoPlugin.so" share/applications/vireo-host.desktop \
  share/icons/hicolor/16x16/apps/vireo-host.png "$docdir/README.md" "$docdir/licenses/pugixml.txt"; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for f in bin/vireo-host bin/vireo-dbgp; do
  [ -x "$prefix/$f" ] || fail "$f is not executable"
done
# The build tree's link to the source README stays in the build tree.
[ -e "$(dirname "$plugin")/README.md" ] && fail "the build tree's README link is installed beside the plugin"
# Each picture the README shows is installed beside it.
grep -o '](docs/[^)]*\.png)' "$root/README.md" | sed 's/^](//; s/)$//' | sort -u | while read -r picture; do
  [ -f "$prefix/$docdir/$picture" ] || { echo "FAIL: the README's picture $picture is not installed"; exit 1; }
done || failed=1
grep -q 'Permission is hereby granted' "$prefix/$docdir/licenses/pugixml.txt" || fail "pugixml's licence text is missing"
desktop-file-validate "$prefix/share/applications/vireo-host.desktop" || fail "the desktop entry does not validate"
grep -qx 'Exec=vireo-host %F' "$prefix/share/applications/vireo-host.desktop" || fail "the desktop entry does not open files"
grep -q '^MimeType=.*text/x-php;' "$prefix/share/applications/vireo-host.desktop" || fail "the desktop entry does not open PHP files"
# Nothing installed leads back into the build tree.
for f in "$prefix/bin/vireo-host" "$prefix/bin/vireo-dbgp" "$plugin"; do
  readelf -d "$f" | grep -E 'R(UN)?PATH' | grep -qF "$(realpath "$build")" && fail "$f keeps the build tree in its run path"
done
# The About dialog's link is found at run time: neither the source tree's
# README nor the build tree is named in the plugin's data.
objcopy -O binary --only-section=.rodata "$plugin" "$work/rodata" || fail "cannot read the plugin's data"
grep -qaF "$root/README.md" "$work/rodata" && fail "the plugin names the source tree's README"

echo "== the installed vireo-host"
env -u DISPLAY QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/xdg" VIREO_HOST_LAYOUT="$work/layout" \
  "$prefix/bin/vireo-host" "$root/examples/hello.php" >"$work/host.out" 2>"$work/host.err" &
host=$!
for _ in $(seq 300); do
  [ -s "$work/layout" ] && break
  kill -0 $host 2>/dev/null || break
  sleep 0.1
done
kill -TERM $host 2>/dev/null
wait $host
status=$?
cat "$work/host.err"
[ $status -eq 0 ] || fail "the installed vireo-host ended with status $status"
if [ -s "$work/layout" ]; then
  grep -qxF "plugin $plugin Vireo" "$work/layout" || { cat "$work/layout"; fail "the installed host did not load $plugin"; }
  [ "$(grep -c '^plugin ' "$work/layout")" -eq 1 ] || { cat "$work/layout"; fail "the installed host loaded other modules"; }
else
  fail "the installed vireo-host never reported its window"
fi
grep -E 'skipped|left out' "$work/host.err" && fail "the installed host skipped a module"

echo "== a debug session through the installed vireo-dbgp"
"$root/tests/cli/demo_test.sh" "$prefix/bin/vireo-dbgp" "$work/demo" || fail "the debug session failed"
exit $failed
