#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says; lists the
# files that are not and fails. `clang-format -i <file>` mends one.
#
# clang-format spends most of its time starting (0.3 s of CPU per process, against a few
# milliseconds per file read), so it is given the files in batches, several batches side
# by side (ZUVO_FORMAT_JOBS, the number of cores by default): the whole tree takes
# seconds, not the minutes of one process per file. A batch names every file it finds
# badly laid out; those named are checked again one by one, so that only they are
# listed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZUVO_FORMAT_JOBS:-$(nproc)}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
git ls-files -z '*.cpp' '*.h' | xargs -0 -r -n 64 -P "$jobs" clang-format --dry-run -Werror 2>"$log" >/dev/null ||
  status=$?
[ "$status" = 0 ] && { echo "format: ok"; exit 0; }
bad=()
while IFS= read -r f; do
  [ -f "$f" ] || continue
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' "$log" | sort -u)
if [ ${#bad[@]} -eq 0 ]; then
  # clang-format failed for another reason (a file it cannot read or parse): say what.
  echo "clang-format failed (exit status $status):" >&2
  head -n 40 "$log" >&2
  exit 1
fi
echo "Not formatted (clang-format -i mends them):" >&2
printf '  %s\n' "${bad[@]}" >&2
exit 1
