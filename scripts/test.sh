#!/usr/bin/env bash
# Installs what is needed, builds, starts a local PostgreSQL and runs the whole suite.
# Every database test runs on the embedded SQLite engine and on PostgreSQL.
# Prints the wall and CPU time of the build and of the suite (docs/build-and-tests.md).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
TIMEFORMAT='time of the build: %0R s wall, %0U s user + %0S s sys CPU'
time {
  bash scripts/build.sh
  cmake --build "${ZUVO_BUILD_DIR:-build}" --target format-check
}
export ZUVO_TEST_PG=${ZUVO_TEST_PG:-$(bash scripts/pg-test-cluster.sh)}
export QT_QPA_PLATFORM=offscreen
cd "${ZUVO_BUILD_DIR:-build}"
TIMEFORMAT='time of the suite: %0R s wall, %0U s user + %0S s sys CPU'
time ctest --output-on-failure -j "${ZUVO_TEST_JOBS:-$(nproc)}"
