#!/usr/bin/env bash
# Builds the Debian package into a temporary folder and checks its control data and contents:
# dependencies computed from the programs' libraries, the programs and the desktop files in place,
# the configuration template a conffile, and no error or warning from lintian.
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

# The administrator's configuration template is a conffile, so the package manager keeps its edits.
mkdir "$stage/control"
dpkg-deb -e "$deb" "$stage/control"
grep -qx /etc/vantor/Vantor.ini "$stage/control/conffiles" || fail "/etc/vantor/Vantor.ini is not a conffile"
grep -qx ./etc/vantor/Vantor.ini <<<"$contents" || fail "the package lacks /etc/vantor/Vantor.ini"
# The changelog's newest entry names the package's version.
version=$(dpkg-deb -f "$deb" Version)
mkdir "$stage/root"
dpkg-deb -x "$deb" "$stage/root"
top=$(zcat "$stage/root/usr/share/doc/vantor/changelog.gz" | sed -n 1p)
[[ $top == "vantor ($version) "* ]] || fail "the changelog's newest entry is '$top', the package's version $version"

# lintian: no error and no warning (info tags that stay are explained in the override file).
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh installs it)"
if ! report=$(lintian --display-info --fail-on error,warning "$deb" 2>&1); then
  printf '%s\n' "$report" >&2
  fail "lintian found errors or warnings"
fi
[ -z "$report" ] || printf 'lintian:\n%s\n' "$report"
echo "package $(basename "$deb") passed: Depends: $depends"
