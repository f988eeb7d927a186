#!/usr/bin/env bash
# Installs what is needed, builds, starts a local PostgreSQL and runs the whole suite.
# Every database test runs on the embedded SQLite engine and on PostgreSQL.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cmake --build "${ZUVO_BUILD_DIR:-build}" --target format-check
export ZUVO_TEST_PG=${ZUVO_TEST_PG:-$(bash scripts/pg-test-cluster.sh)}
export QT_QPA_PLATFORM=offscreen
cd "${ZUVO_BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)"
