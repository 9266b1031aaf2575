#!/usr/bin/env bash
# Builds the project and runs every test. With CI=true warnings are errors, the formatting is
# checked, clang's thread-safety analysis runs over the sources, the tests run a second time under
# AddressSanitizer + UndefinedBehaviorSanitizer, those where threads meet a third time under
# ThreadSanitizer, and the fuzz targets run over their seeds.
#
# Each stage ends with a line "== stage NAME: SECONDS s ok|FAILED" (all of them again at the end)
# and each test pass with its ten longest tests. The sanitizer trees, the thread-safety analysis
# and the fuzz build run in the background at the lowest priority while the game tests play
# (their output in build-logs/, printed when a step fails); each test pass that needs one of
# them waits for it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

jobs=$(nproc)
source tools/build-config.sh
export NO_AT_BRIDGE=1
logs=$PWD/build-logs
results=$PWD/build-logs/test-results
rm -rf "$logs" && mkdir -p "$results"

stages=()
stage_done() {  # NAME SECONDS STATUS
  local line="== stage $1: $2 s $3"
  echo "$line"
  stages+=("$line")
}
# Runs a stage: its command, then its line. A failed stage ends the run.
stage() {  # NAME COMMAND...
  local name=$1 start=$SECONDS
  shift
  if "$@"; then
    stage_done "$name" $((SECONDS - start)) ok
  else
    stage_done "$name" $((SECONDS - start)) FAILED
    echo "FAILED: $name"
    exit 1
  fi
}

# The background steps run one after another in a process group of their own (killed when the
# run ends early), at the lowest priority and on half the cores: the game tests run in real time
# and keep the processors they declare. Each step leaves its log and "STATUS SECONDS" in
# build-logs/.
background_steps=()
background_jobs=$((jobs / 2 > 0 ? jobs / 2 : 1))
background_lane() {
  local step start status
  for step in "${background_steps[@]}"; do
    start=$SECONDS
    status=0
    "$step" >"$logs/$step.log" 2>&1 </dev/null || status=$?
    echo "$status $((SECONDS - start))" >"$logs/$step.status"
  done
}
lane=
stop_lane() {
  [ -n "$lane" ] && kill -- -"$lane" 2>/dev/null || true
}
summary() {
  local status=$?
  stop_lane
  echo "== stages:"
  printf '%s\n' "${stages[@]}"
  exit $status
}
trap summary EXIT
# Waits for a background step; prints its log and ends the run when it failed.
await() {  # STEP
  local step=$1 start=$SECONDS
  while [ ! -s "$logs/$step.status" ]; do
    if ! kill -0 "$lane" 2>/dev/null && [ ! -s "$logs/$step.status" ]; then
      stage_done "$step (background)" 0 FAILED
      echo "FAILED: $step (the background steps ended before it)"
      exit 1
    fi
    sleep 2
  done
  local status seconds
  read -r status seconds <"$logs/$step.status"
  if [ "$status" != 0 ]; then
    cat "$logs/$step.log"
    stage_done "$step (background)" "$seconds" FAILED
    echo "FAILED: $step (exit status $status, log above and in build-logs/$step.log)"
    exit 1
  fi
  stage_done "$step (background)" "$seconds" ok
  stage_done "waiting for $step" $((SECONDS - start)) ok
}

# The ten tests of a pass that took longest, from the pass's JUnit file.
longest_tests() {  # JUNIT-FILE
  echo "Longest tests:"
  sed -n 's/.*<testcase name="\([^"]*\)".* time="\([0-9.]*\)".*/\2 \1/p' "$1" |
    LC_ALL=C sort -rn | head -n 10 | LC_ALL=C awk '{ printf "  %7.1f s  %s\n", $1, $2 }'
}
# Every test runs once: a test that fails is a fault to find, in the game or in the test. The
# game tests (label "game") run the game in real time beside its X server; each declares the
# processors it keeps busy, so -j never starts more games than the machine can draw.
test_pass() {  # NAME BUILD-DIR CTEST-ARGUMENTS...
  local name=$1 dir=$2 status=0
  shift 2
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --output-junit "$results/$name.xml" "$@" ||
    status=$?
  [ -f "$results/$name.xml" ] && longest_tests "$results/$name.xml"
  return $status
}
run_stage_pass() {  # NAME BUILD-DIR CTEST-ARGUMENTS...
  stage "$1" test_pass "$@"
}

if [ "${CI:-}" = "true" ]; then
  stage format bash tools/check-format.sh
fi
stage configure cmake -S . -B build "${build_config[@]}"
stage build cmake --build build -j"$jobs"

# clang's thread-safety analysis (tools/check-thread-safety.sh) over every source of the build:
# what the engine lock guards is used only under it. Any finding fails. It compiles every
# source once more (13 processor-minutes), so CI runs it where the sanitizer passes run
# (GLIM_THREAD_SAFETY=1 asks for it anywhere, GLIM_THREAD_SAFETY=0 skips it).
thread_safety=${GLIM_THREAD_SAFETY:-}
if [ -z "$thread_safety" ] && [ "${CI:-}" = "true" ]; then
  if [ "$jobs" -ge 4 ]; then thread_safety=1; else
    echo "Skipping the thread-safety analysis: $jobs cores (GLIM_THREAD_SAFETY=1 runs it)"
  fi
fi
# The sanitizer pass doubles the build; CI runs it where there are cores enough for it to
# stay well inside its time (GLIM_SANITIZE=1 asks for it anywhere, GLIM_SANITIZE=0 skips it).
sanitize=${GLIM_SANITIZE:-}
if [ -z "$sanitize" ] && [ "${CI:-}" = "true" ]; then
  if [ "$jobs" -ge 4 ]; then sanitize=1; else
    echo "Skipping the sanitizer pass: $jobs cores (GLIM_SANITIZE=1 runs it)"
  fi
fi
# The thread checker pass: the tests where the threads meet (labels "*-threads") in a build under
# ThreadSanitizer, where the sanitizer pass runs (GLIM_TSAN=1 asks for it anywhere, GLIM_TSAN=0
# skips it). Every report fails the step: the test processes' own and those of the games and
# helper programs they start.
tsan=${GLIM_TSAN:-}
if [ -z "$tsan" ] && [ "${CI:-}" = "true" ]; then
  if [ "$jobs" -ge 4 ]; then tsan=1; else
    echo "Skipping the thread checker pass: $jobs cores (GLIM_TSAN=1 runs it)"
  fi
fi

# Leak reports are off: the system libraries (fontconfig, GTK, Mesa) keep caches for the life of
# the process. Memory errors and undefined behaviour still fail the run. The build runs the
# instrumented content generator, so the options hold for it too.
asan_options() {
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
}
# Optimised (-O1) with assertions and frame pointers: the game tests play in real time, and a
# Debug build needs several times the processor time for each frame.
asan_build() {
  asan_options
  cmake -S . -B build-asan "${compiler_cache[@]}" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DGLIM_WERROR=$werror \
    -DGLIM_SANITIZE=ON &&
    cmake --build build-asan -j"$background_jobs"
}
# The build runs the content generator, which draws text with fontconfig's threads.
tsan_options() {
  export TSAN_OPTIONS="suppressions=$PWD/tools/tsan-suppressions.txt"
}
tsan_build() {
  tsan_options
  cmake -S . -B build-tsan "${compiler_cache[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGLIM_WERROR=$werror -DGLIM_TSAN=ON &&
    cmake --build build-tsan -j"$background_jobs"
}
thread_safety_analysis() {
  GLIM_CHECK_JOBS=$background_jobs bash tools/check-thread-safety.sh -B build
}
fuzz_build() {
  FUZZ_BUILD_JOBS=$background_jobs bash tools/run-fuzzers.sh --build-only
}
[ "$sanitize" = "1" ] && background_steps+=(asan_build)
[ "$tsan" = "1" ] && background_steps+=(tsan_build)
[ "$thread_safety" = "1" ] && background_steps+=(thread_safety_analysis)
[ "${CI:-}" = "true" ] && background_steps+=(fuzz_build)
if [ ${#background_steps[@]} -gt 0 ]; then
  echo "In the background (build-logs/, $background_jobs jobs): ${background_steps[*]}"
  set -m  # a process group of its own
  nice -n 19 bash -c "$(declare -p background_steps logs background_jobs werror \
    compiler_cache; declare -f background_lane asan_options asan_build tsan_options tsan_build \
    thread_safety_analysis fuzz_build); background_lane" &
  lane=$!
  set +m
fi

run_stage_pass tests build -LE game
run_stage_pass game-tests build -L game
# A short soak: the game played from a fixed seed for two minutes, every invariant checked
# after every action (README). It runs once: a breach is a fault to find.
stage soak build/bin/soak --seed 1 --minutes 2 --quiet --report build/soak-report-1.txt

if [ "$sanitize" = "1" ]; then
  await asan_build
  asan_options
  run_stage_pass asan-tests build-asan -LE game
  run_stage_pass asan-game-tests build-asan -L game
fi

# Each process writes what the checker says to a file of its own here. A fatal error (a crash)
# aborts, as under the sanitizer pass: the model check must die of a signal on the hostile
# models the tests feed it.
tsan_pass() {
  tsan_options
  local reports=$PWD/build-tsan/tsan-reports status=0
  rm -rf "$reports" && mkdir -p "$reports"
  export TSAN_OPTIONS="$TSAN_OPTIONS:log_path=$reports/report:abort_on_error=1"
  test_pass tsan-tests build-tsan -L threads -LE game || status=1
  test_pass tsan-game-tests build-tsan -L game-threads || status=1
  local raced
  raced=$(grep -l "WARNING: ThreadSanitizer" "$reports"/* 2>/dev/null || true)
  if [ -n "$raced" ]; then
    cat $raced
    echo "ThreadSanitizer reports from $(echo "$raced" | wc -l) processes (build-tsan/tsan-reports)"
    status=1
  fi
  return $status
}
if [ "$tsan" = "1" ]; then
  await tsan_build
  stage tsan-tests tsan_pass
fi

if [ "$thread_safety" = "1" ]; then
  await thread_safety_analysis
fi

# CI runs every fuzz target over its seeds and the reproducers of past findings: seconds, and
# the same inputs every time (tools/run-fuzzers.sh SECONDS fuzzes for longer).
if [ "${CI:-}" = "true" ]; then
  await fuzz_build
  stage fuzz bash tools/run-fuzzers.sh --no-build 0
fi
