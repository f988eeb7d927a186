#!/usr/bin/env bash
# Builds the whole project and its suite with AddressSanitizer and
# UndefinedBehaviorSanitizer (gcc, -DZUVO_SANITIZE=ON) in build-asan/ (or
# $ZUVO_ASAN_BUILD_DIR) and runs the suite there on both engines (ZUVO_TEST_PG as for
# the ordinary suite; arguments go to ctest, e.g. -R e2e_lists). Not part of the
# ordinary run nor of CI: the build and the suite take several times the ordinary ones
# (figures in docs/build-and-tests.md).
#
# Every instrumented process, the test programs and the servers the end-to-end scripts
# start alike, writes its reports to $ZUVO_ASAN_LOGS (default <build>/sanitizer-logs,
# emptied first) as <asan|ubsan>.<pid>: a server's output is read by its script only
# when it ends badly, a report at its shutdown would be lost otherwise. The script
# lists the reports and fails when there are any, even if every test passed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ZUVO_ASAN_BUILD_DIR:-build-asan}
source scripts/lib/ccache.sh
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUVO_SANITIZE=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "${launcher[@]}" >/dev/null
fi
cmake --build "$BUILD_DIR" -j "${ZUVO_BUILD_JOBS:-$(nproc)}"

logs=$(realpath -m "${ZUVO_ASAN_LOGS:-$BUILD_DIR/sanitizer-logs}")
rm -rf "$logs"
mkdir -p "$logs"
suppressions=$PWD/scripts/sanitize-suppressions
export QT_QPA_PLATFORM=offscreen
# The end-to-end scripts lengthen the server limits they shorten (StatementTimeout) by it.
export ZUVO_TEST_TIME_FACTOR=${ZUVO_TEST_TIME_FACTOR:-4}
# Every finding ends its process (a server too, so that its end-to-end script fails):
# UndefinedBehaviorSanitizer would otherwise report and go on.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:abort_on_error=1:log_path=$logs/asan:suppressions=$suppressions/asan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$suppressions/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:abort_on_error=1:log_path=$logs/ubsan:suppressions=$suppressions/ubsan.supp}
if [ -z "${ZUVO_TEST_PG:-}" ]; then
  echo "ZUVO_TEST_PG is not set: the PostgreSQL entries are skipped" >&2
fi
status=0
(cd "$BUILD_DIR" && ctest --output-on-failure -j "${ZUVO_TEST_JOBS:-$(nproc)}" "$@") || status=$?
reports=$(find "$logs" -type f | sort)
if [ -n "$reports" ]; then
  echo "sanitizer reports in $logs:"
  for f in $reports; do
    echo "== $f"
    head -40 "$f"
  done
  [ "$status" != 0 ] || status=1
fi
exit "$status"
