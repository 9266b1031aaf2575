#!/usr/bin/env bash
# Builds the fuzz targets (clang, instrumented, in build-fuzz/) and runs each one over its seed
# inputs and the reproducers of earlier findings, then fuzzes it for the given time.
#
#   tools/run-fuzzers.sh [--keep-going] [-j PARALLEL] [SECONDS] [TARGET...]
#   tools/run-fuzzers.sh --build-only
#   tools/run-fuzzers.sh --no-build [...]
#
# SECONDS per target (default 60; 0 runs only the seeds and reproducers, once each, which is
# what CI does); TARGETs (e.g. fuzz_dds) default to every target. Inputs that
# add coverage are kept in build-fuzz/fuzz-corpus/<target>/ for the next run; findings go to
# build-fuzz/fuzz-findings/<target>/, logs to build-fuzz/fuzz-logs/. Without --keep-going a
# target stops at its first finding; with it, it records the finding and goes on.
# Exit status 0 when no target found anything. --build-only builds the targets and runs none;
# --no-build runs them as an earlier --build-only left them (CI builds while other tests run).
set -euo pipefail
cd "$(dirname "$0")/.."

keep_going=0
parallel=1
build=1
run=1
while [ $# -gt 0 ]; do
  case $1 in
    --keep-going) keep_going=1; shift ;;
    --build-only) run=0; shift ;;
    --no-build) build=0; shift ;;
    -j) parallel=$2; shift 2 ;;
    *) break ;;
  esac
done
seconds=${1:-60}
[ $# -gt 0 ] && shift

# Set before the build: the build runs the instrumented content generator, and the system
# libraries (fontconfig, GTK) keep caches for the life of the process: no leak reports.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1

if [ $build = 1 ]; then
  source tools/compiler-cache.sh
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DGLIM_FUZZ=ON "${compiler_cache[@]}" >/dev/null
  cmake --build build-fuzz --target fuzzers -j"${FUZZ_BUILD_JOBS:-$(nproc)}"
fi
[ $run = 1 ] || exit 0

bin=build-fuzz/bin
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
mkdir -p build-fuzz/fuzz-logs build-fuzz/fuzz-results

run_target() {
  local target=$1
  local corpus=build-fuzz/fuzz-corpus/$target findings=build-fuzz/fuzz-findings/$target
  local log=build-fuzz/fuzz-logs/$target.log
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  local inputs=()
  for folder in "$bin/fuzz-seeds/$target" "tests/fuzz/corpus/$target" \
    "tests/fuzz/regressions/$target"; do
    [ -d "$folder" ] && inputs+=("$folder")
  done
  case $target in
    *_xml | *_file) inputs+=("$bin/fuzz-seeds/xml" tests/fuzz/regressions/xml) ;;
  esac
  # Leaks are not reported (ASAN_OPTIONS above); with the engine's own leak check on, every
  # input that leaves a cache behind would run a second time.
  local options=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1
    -detect_leaks=0 -artifact_prefix="$findings/")
  if [ "$seconds" = 0 ]; then
    options+=(-runs=0)
  else
    options+=(-max_total_time="$seconds")
    # The shared XML seeds hold a file of 900 KB of nested elements; mutating at that length
    # makes every input slow. Fuzzing stays below 64 KiB; the seeds run whole with 0 seconds.
    case $target in
      *_xml | *_file) options+=(-max_len=65536) ;;
    esac
  fi
  [ $keep_going = 1 ] && options+=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  local status=0
  "$bin/$target" "${options[@]}" "$corpus" "${inputs[@]}" >"$log" 2>&1 || status=$?
  local runs
  runs=$({ grep -oE '^#[0-9]+' "$log" || true; } | tail -1 | tr -d '#')
  # A slow unit is only reported: on a loaded machine any input can be; a real hang is a timeout.
  local found slow
  found=$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l)
  slow=$(find "$findings" -type f -name 'slow-unit-*' | wc -l)
  echo "$target runs=${runs:-0} findings=$found slow=$slow status=$status" \
    >"build-fuzz/fuzz-results/$target"
}

for target in "${targets[@]}"; do
  rm -f "build-fuzz/fuzz-results/$target"
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "fuzzing $target for ${seconds}s"
  run_target "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
  result=$(cat "build-fuzz/fuzz-results/$target")
  echo "$result"
  case $result in
    *"findings=0 slow="*" status=0") ;;
    *) failed=1 ;;
  esac
done
[ $failed = 0 ] || echo "Findings: see build-fuzz/fuzz-findings/ and build-fuzz/fuzz-logs/"
exit $failed
