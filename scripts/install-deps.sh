#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need (the icon renderer, the
# validators of the installed desktop files and manual pages, the tools CPack's DEB generator
# uses, and lintian, which checks the package, are among them).
# Does nothing when everything is already there, so it is cheap to call on every run.
set -euo pipefail

packages=(
  cmake ninja-build ccache pkg-config g++ clang
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-l10n-tools
  libcurl4-openssl-dev libssl-dev openssl libgsf-1-dev libxml2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libxcb1-dev dbus-daemon at-spi2-core
  python3 python3-olefile
  poppler-utils fonts-dejavu-core fonts-wqy-microhei
  librsvg2-bin desktop-file-utils appstream shared-mime-info man-db dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "These packages are missing: ${missing[*]}" >&2
  echo "Run this script as root (or: sudo apt-get install ${missing[*]})." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
