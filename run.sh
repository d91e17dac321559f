#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
#
# Until the log-on dialog arrives, the demo runs in the maker's internal mode (Supervisor rights,
# no splash) so that files can be opened and saved; on the first run it writes that setting
# next to the program and makes a demo data file build/demo/Demo.srp (pass code: demo12).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$PWD"  # cache hits across clones in other folders
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j"$(nproc)" --target vantor vantor-cli

if [ ! -f build/bin/Vantor.ini ]; then
  printf '[Configuration]\nHVAccess=1\nWindowState=Normal\n' > build/bin/Vantor.ini
fi
if [ ! -f build/demo/Demo.srp ]; then
  mkdir -p build/demo
  printf 'demo12\n' > build/demo/passcode
  build/bin/vantor-cli new build/demo/Demo.srp --type 10 --version S5.02.06 --panel-id "Demo Site" \
    --passcode-file build/demo/passcode
fi
echo "Demo data file: build/demo/Demo.srp (pass code demo12)"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "No display was found. Start Vantor on a virtual screen instead:  xvfb-run -a ./run.sh" >&2
  exit 1
fi
exec build/bin/vantor "$@"
