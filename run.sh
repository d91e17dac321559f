#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it with the simulated ORVA service.
#
# orva-sim runs with its demo data on a loopback port (the same one each time while it is free)
# and stops when Vantor ends; the log-on dialog offers its address. The demo accounts are listed
# in the README. The first run also makes a demo data file build/demo/Demo.srp (pass code demo12).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$PWD"  # cache hits across clones in other folders
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j"$(nproc)" --target vantor vantor-cli orva-sim

if [ ! -f build/bin/Vantor.ini ]; then
  printf '[Configuration]\nWindowState=Normal\n' > build/bin/Vantor.ini
fi
if [ ! -f build/demo/Demo.srp ]; then
  mkdir -p build/demo
  (umask 077 && printf 'demo12\n' > build/demo/passcode)
  build/bin/vantor-cli new build/demo/Demo.srp --type 10 --version S5.02.06 --panel-id "Demo Site" \
    --passcode-file build/demo/passcode
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "No display was found. Start Vantor on a virtual screen instead:  xvfb-run -a ./run.sh" >&2
  exit 1
fi

# Starts orva-sim on `port` (0: any free one); sets sim_pid and sim_url, or fails.
start_sim() {
  local out=build/demo/orva-sim.out
  mkdir -p build/demo
  : > "$out"
  build/bin/orva-sim --port "$1" > "$out" 2> build/demo/orva-sim.log &
  sim_pid=$!
  for _ in $(seq 100); do
    if read -r line < "$out" 2>/dev/null && [ -n "$line" ]; then
      sim_url=${line#orva-sim: serving }
      return 0
    fi
    kill -0 "$sim_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  kill "$sim_pid" 2>/dev/null
  return 1
}
start_sim 28470 || start_sim 0 || { echo "orva-sim did not start; see build/demo/orva-sim.log" >&2; exit 1; }
trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM  # ends through the EXIT trap, so the simulator stops too

echo "Simulated ORVA service: $sim_url (user supervisor, technician, operator or installer; password demo)"
echo "Demo data file: build/demo/Demo.srp (pass code demo12)"
VANTOR_ORVA_URL="$sim_url" build/bin/vantor "$@"
