#!/usr/bin/env bash
# Run by ctest before and after every run (CTestCustom.cmake of the build folder, made
# by the configuration), wherever ctest runs (`ctest --test-dir build` runs it in the
# folder it was called from). Without ZUVO_TEST_PG the entries of the
# PostgreSQL half are skipped; ctest lists them without saying why, so the run ends
# with one line that counts them and says how to run them. The skipped entries write
# themselves into the list that the start of the run makes.
#   after-ctest.sh start <build folder> | end <build folder> <source folder>
list=$2/Testing/Temporary/pg-skipped.list
case "$1" in
  start)
    mkdir -p "$2/Testing/Temporary"
    : > "$list"
    ;;
  end)
    [ -f "$list" ] || exit 0
    n=$(sort -u "$list" | grep -c .)
    rm -f "$list"
    if [ "$n" -gt 0 ] && [ -z "${ZUVO_TEST_PG:-}" ]; then
      echo "PostgreSQL: $n entries of the PostgreSQL half did not run (ZUVO_TEST_PG is not set);" \
        "to run them: export ZUVO_TEST_PG=\$(bash $3/scripts/pg-test-cluster.sh), then ctest again"
    fi
    ;;
esac
