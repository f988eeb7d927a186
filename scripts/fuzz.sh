#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (the whole code instrumented, -DZUVO_FUZZ=ON) in
# build-fuzz/ (or $ZUVO_FUZZ_BUILD_DIR), then runs each target over its corpus (every
# input of tests/<...>/fuzz_corpus once) and on new inputs for a bounded time:
# $ZUVO_FUZZ_SECONDS seconds per target (default 15: twenty targets take some five and a
# half minutes, which a CI run of 90 minutes on two cores can give; for a deeper search run
# e.g. ZUVO_FUZZ_SECONDS=600 bash scripts/fuzz.sh). New inputs go to a temporary folder,
# never into the tree; an input that fails is kept in build-fuzz/fuzz-artifacts/ and the
# script fails. $ZUVO_FUZZ_TARGETS (names, blank-separated) runs only those.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ZUVO_FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_EACH=${ZUVO_FUZZ_SECONDS:-15}
source scripts/lib/ccache.sh
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZUVO_FUZZ=ON -DZUVO_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "${launcher[@]}" >/dev/null
fi
cmake --build "$BUILD_DIR" --target fuzz_all -j "${ZUVO_BUILD_JOBS:-$(nproc)}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
artifacts="$BUILD_DIR/fuzz-artifacts"
mkdir -p "$artifacts"
failed=()
while read -r target corpus; do
  [ -n "$target" ] || continue
  if [ -n "${ZUVO_FUZZ_TARGETS:-}" ] && [[ " $ZUVO_FUZZ_TARGETS " != *" $target "* ]]; then
    continue
  fi
  work=$(mktemp -d)
  echo "== $target: corpus $(find "$corpus" -type f | wc -l) inputs, then ${SECONDS_EACH} s of new ones"
  if ! "$BUILD_DIR/tests/fuzz/$target" "$work" "$corpus" -max_total_time="$SECONDS_EACH" -timeout=20 \
      -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
      > "$artifacts/$target.log" 2>&1; then
    tail -n 40 "$artifacts/$target.log"
    failed+=("$target")
  else
    grep -E "^stat::number_of_executed_units|^Done" "$artifacts/$target.log" || true
  fi
  rm -rf "$work"
done < "$BUILD_DIR/fuzz-targets.txt"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing FAILED: ${failed[*]} (inputs in $artifacts)"
  exit 1
fi
echo "fuzzing: every target ran clean"
