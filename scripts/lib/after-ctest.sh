#!/usr/bin/env bash
# Run by ctest after every run (CTestCustom.cmake of the build folder, made by the
# configuration): where the entries of the PostgreSQL half were in the run but
# ZUVO_TEST_PG was not set, they were skipped; ctest lists them without saying why,
# so one line says so and how to run them.
log=Testing/Temporary/LastTest.log
[ -n "${ZUVO_TEST_PG:-}" ] && exit 0
[ -f "$log" ] || exit 0
n=$(grep -E '^[0-9]+/[0-9]+ Test: .*PostgreSQL' "$log" | sort -u | wc -l)
if [ "$n" -gt 0 ]; then
  echo "PostgreSQL: the $n entries of the PostgreSQL half did not run (ZUVO_TEST_PG is not set);" \
    "to run them: export ZUVO_TEST_PG=\$(bash $1/scripts/pg-test-cluster.sh), then ctest again"
fi
