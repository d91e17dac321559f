#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
# the normal build first, then the headless libraries and their unit tests again with
# AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   ./test.sh            build and run every test
#   ./test.sh --fuzz [S] also build the fuzz targets with clang and run each for S seconds (60)
set -euo pipefail
cd "$(dirname "$0")"

fuzz_seconds=""
if [ "${1:-}" = "--fuzz" ]; then fuzz_seconds=${2:-60}; fi

./scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$PWD"  # cache hits across clones in other folders
jobs=$(nproc)

configure() { # build-dir, extra cmake options...
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  fi
}

configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

configure build-asan -DCMAKE_BUILD_TYPE=Debug -DVANTOR_CORE_ONLY=ON -DVANTOR_SANITIZE=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

if [ -n "$fuzz_seconds" ]; then
  CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_CORE_ONLY=ON \
    -DVANTOR_FUZZ=ON -DVANTOR_BENCH=OFF
  cmake --build build-fuzz -j"$jobs" --target fuzz_datafile fuzz_template fuzz_eventlog fuzz_service_reply fuzz_sim_request fuzz_kelvix_steps \
    fuzz_kelvix_ini fuzz_passcode_file fuzz_langfile make_fuzz_seeds
  build-fuzz/tests/fuzz/make_fuzz_seeds build-fuzz/seeds
  for target in fuzz_datafile fuzz_template fuzz_eventlog fuzz_service_reply fuzz_sim_request fuzz_kelvix_steps \
    fuzz_kelvix_ini fuzz_passcode_file fuzz_langfile; do
    mkdir -p "build-fuzz/corpus/$target"
    seeds=()
    for dir in "build-fuzz/seeds/$target" "tests/fuzz/seeds/$target"; do [ -d "$dir" ] && seeds+=("$dir"); done
    log="build-fuzz/$target.log"
    # The language target's seeds include an XLIFF file nested 60,000 deep (420 KB).
    max_len=20000
    [ "$target" = fuzz_langfile ] && max_len=500000
    if ! ASAN_OPTIONS=fast_unwind_on_malloc=0 LSAN_OPTIONS=suppressions=tests/fuzz/lsan.supp \
      "build-fuzz/tests/fuzz/$target" -max_total_time="$fuzz_seconds" -max_len="$max_len" \
      -artifact_prefix=build-fuzz/ "build-fuzz/corpus/$target" "${seeds[@]}" > "$log" 2>&1; then
      grep -v WARNING "$log" | tail -40
      echo "fuzz target $target found a fault (input saved in build-fuzz/)"
      exit 1
    fi
    echo "$target: $(grep -E '^Done [0-9]+ runs' "$log" || tail -1 "$log")"
  done
fi
