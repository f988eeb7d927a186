#!/usr/bin/env bash
# Installs what is needed, builds, starts a local PostgreSQL and runs the whole suite.
# Every database test runs on the embedded SQLite engine and on PostgreSQL. Then the
# fuzz targets are built with clang and the sanitizers and run for a bounded time each
# (scripts/fuzz.sh; ZUVO_FUZZ_SECONDS, ZUVO_SKIP_FUZZ=1 leaves them out), also when the
# suite failed: the run fails at its end if either did.
# Prints the wall and CPU time of each phase (docs/build-and-tests.md).
set -euo pipefail
cd "$(dirname "$0")/.."
TIMEFORMAT='time of the installation: %0R s wall, %0U s user + %0S s sys CPU'
time bash scripts/install-deps.sh
TIMEFORMAT='time of the build: %0R s wall, %0U s user + %0S s sys CPU'
time {
  bash scripts/build.sh
  cmake --build "${ZUVO_BUILD_DIR:-build}" --target format-check
}
TIMEFORMAT='time of the PostgreSQL start: %0R s wall, %0U s user + %0S s sys CPU'
time ZUVO_TEST_PG=${ZUVO_TEST_PG:-$(bash scripts/pg-test-cluster.sh)}
export ZUVO_TEST_PG
export QT_QPA_PLATFORM=offscreen
failed=()
cd "${ZUVO_BUILD_DIR:-build}"
TIMEFORMAT='time of the suite: %0R s wall, %0U s user + %0S s sys CPU'
time ctest --output-on-failure -j "${ZUVO_TEST_JOBS:-$(nproc)}" || failed+=("the suite")
cd - >/dev/null
if [ "${ZUVO_SKIP_FUZZ:-0}" != 1 ]; then
  TIMEFORMAT='time of the fuzzing: %0R s wall, %0U s user + %0S s sys CPU'
  time bash scripts/fuzz.sh || failed+=("the fuzzing")
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
