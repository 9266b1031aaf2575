#!/usr/bin/env bash
# Builds the project and runs every test. With CI=true warnings are errors, the formatting is
# checked, clang's thread-safety analysis runs over the sources, the tests run a second time under
# AddressSanitizer + UndefinedBehaviorSanitizer, those where threads meet a third time under
# ThreadSanitizer, and the fuzz targets run for a few seconds each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

jobs=$(nproc)
source tools/compiler-cache.sh
export NO_AT_BRIDGE=1
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

if [ "${CI:-}" = "true" ]; then
  bash tools/check-format.sh
fi

cmake -S . -B build "${compiler_cache[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIM_WERROR=$werror
cmake --build build -j"$jobs"
# Every test runs once: a test that fails is a fault to find, in the game or in the test. The
# game tests (label "game") run the game in real time beside its X server; each declares the
# processors it keeps busy, so -j never starts more games than the machine can draw.
run_ctest() {
  ctest --test-dir "$1" -j"$jobs" --output-on-failure -LE game
  ctest --test-dir "$1" -j"$jobs" --output-on-failure -L game
}
run_ctest build
# A short soak: the game played from a fixed seed for two minutes, every invariant checked
# after every action (README). It runs once: a breach is a fault to find.
build/bin/soak --seed 1 --minutes 2 --quiet --report build/soak-report-1.txt

# clang's thread-safety analysis (tools/check-thread-safety.sh) over every source of the build:
# what the engine lock guards is used only under it. Any finding fails. It compiles every
# source once more (13 processor-minutes: 10 minutes on 2 busy cores), so CI runs it on the same cores as the
# sanitizer pass (GLIM_THREAD_SAFETY=1 asks for it anywhere, GLIM_THREAD_SAFETY=0 skips it).
thread_safety=${GLIM_THREAD_SAFETY:-}
if [ -z "$thread_safety" ] && [ "${CI:-}" = "true" ]; then
  if [ "$jobs" -ge 4 ]; then thread_safety=1; else
    echo "Skipping the thread-safety analysis: $jobs cores (GLIM_THREAD_SAFETY=1 runs it)"
  fi
fi
if [ "$thread_safety" = "1" ]; then
  GLIM_CHECK_JOBS=$jobs bash tools/check-thread-safety.sh -B build
fi

# The sanitizer pass doubles the build; CI runs it where there are cores enough for it to
# stay well inside its time (GLIM_SANITIZE=1 asks for it anywhere, GLIM_SANITIZE=0 skips it).
sanitize=${GLIM_SANITIZE:-}
if [ -z "$sanitize" ] && [ "${CI:-}" = "true" ]; then
  if [ "$jobs" -ge 4 ]; then sanitize=1; else
    echo "Skipping the sanitizer pass: $jobs cores (GLIM_SANITIZE=1 runs it)"
  fi
fi
if [ "$sanitize" = "1" ]; then
  # A subshell, so that no later step depends on what this one sets. Leak reports are off:
  # the system libraries (fontconfig, GTK, Mesa) keep caches for the life of the process.
  # Memory errors and undefined behaviour still fail the run.
  (
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
    cmake -S . -B build-asan "${compiler_cache[@]}" -DCMAKE_BUILD_TYPE=Debug -DGLIM_WERROR=$werror -DGLIM_SANITIZE=ON
    cmake --build build-asan -j"$jobs"
    run_ctest build-asan
  )
fi

# The thread checker pass: the tests where the threads meet (labels "*-threads") in a build under
# ThreadSanitizer, on the same cores as the sanitizer pass (GLIM_TSAN=1 asks for it anywhere,
# GLIM_TSAN=0 skips it). Every report fails the step: the test processes' own and those of the
# games and helper programs they start.
tsan=${GLIM_TSAN:-}
if [ -z "$tsan" ] && [ "${CI:-}" = "true" ]; then
  if [ "$jobs" -ge 4 ]; then tsan=1; else
    echo "Skipping the thread checker pass: $jobs cores (GLIM_TSAN=1 runs it)"
  fi
fi
if [ "$tsan" = "1" ]; then
  (
    # The build runs the content generator, which draws text with fontconfig's threads.
    export TSAN_OPTIONS="suppressions=$PWD/tools/tsan-suppressions.txt"
    cmake -S . -B build-tsan "${compiler_cache[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIM_WERROR=$werror -DGLIM_TSAN=ON
    cmake --build build-tsan -j"$jobs"
    # Each process writes what the checker says to a file of its own here. A fatal error (a
    # crash) aborts, as under the sanitizer pass: the model check must die of a signal on the
    # hostile models the tests feed it.
    reports=$PWD/build-tsan/tsan-reports
    rm -rf "$reports" && mkdir -p "$reports"
    export TSAN_OPTIONS="$TSAN_OPTIONS:log_path=$reports/report:abort_on_error=1"
    status=0
    ctest --test-dir build-tsan -j"$jobs" --output-on-failure -L threads -LE game || status=1
    ctest --test-dir build-tsan -j"$jobs" --output-on-failure -L game-threads || status=1
    raced=$(grep -l "WARNING: ThreadSanitizer" "$reports"/* 2>/dev/null || true)
    if [ -n "$raced" ]; then
      cat $raced
      echo "ThreadSanitizer reports from $(echo "$raced" | wc -l) processes (build-tsan/tsan-reports)"
      status=1
    fi
    exit $status
  )
fi

# CI runs every fuzz target over its seeds and the reproducers of past findings: seconds, and
# the same inputs every time (tools/run-fuzzers.sh SECONDS fuzzes for longer).
if [ "${CI:-}" = "true" ]; then
  FUZZ_BUILD_JOBS=$jobs bash tools/run-fuzzers.sh 0
fi
