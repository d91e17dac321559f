#!/usr/bin/env bash
# Starts the program on a virtual screen and saves a screenshot of it, to look at what a user
# sees. Usage: scripts/screenshot.sh OUT.png [seconds to wait] [program arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: scripts/screenshot.sh OUT.png [seconds] [args...]}
wait=${2:-3}
shift $(( $# >= 2 ? 2 : 1 ))
if ! command -v import >/dev/null; then
  [ "$(id -u)" -eq 0 ] || { echo "imagemagick is missing" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
fi
./scripts/install-deps.sh
cmake --build build --target vantor >/dev/null
xvfb-run -a -s "-screen 0 1280x800x24" bash -c "
  build/bin/vantor $* & pid=\$!
  sleep $wait
  import -window root '$out'
  kill \$pid" 
echo "saved $out"
