#!/usr/bin/env bash
# Builds the Debian package into a temporary folder and checks its control data and contents:
# dependencies computed from the programs' libraries, the programs and the desktop files in place.
# Usage: test-package.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$stage" >/dev/null
deb=$(ls "$stage"/vantor_*.deb) || fail "no package was built"
[ "$(dpkg-deb -f "$deb" Package)" = vantor ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6network6 libcurl; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for f in ./usr/bin/vantor ./usr/bin/vantor-cli ./usr/bin/orva-sim ./usr/share/vantor/Vantor.ini ./usr/share/vantor/UserGuide.html \
         ./usr/share/applications/com.halvern.Vantor.desktop ./usr/share/mime/packages/com.halvern.Vantor.xml \
         ./usr/share/man/man1/vantor-cli.1.gz; do
  grep -qx -- "$f" <<<"$contents" || fail "the package lacks $f"
done
echo "package $(basename "$deb") passed: Depends: $depends"
