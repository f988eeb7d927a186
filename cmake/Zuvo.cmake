# zuvo_library(<target> [RECURSE] [DEPS <libs...>])
# A static library made of every .cpp in the calling folder; with RECURSE, of its
# subfolders too (a subsystem: src/core, src/remote...), except subfolders that declare
# a library of their own (they have a CMakeLists.txt).
# Headers are included as "folder/file.h" relative to src/.
function(zuvo_library target)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    file(GLOB_RECURSE _own LIST_DIRECTORIES false ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(_cm ${_own})
      get_filename_component(_sub ${_cm} DIRECTORY)
      list(FILTER _srcs EXCLUDE REGEX "^${_sub}/")
    endforeach()
  else()
    file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(NOT _srcs)
    # A folder whose code has not landed yet: keep the target so that others link.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  zuvo_precompile(${target} lib)
  zuvo_unity(${target})
endfunction()

# Unity batches (ZUVO_UNITY, on by default): the compiler reads the Qt and standard
# headers, which are most of every file's compile time, once per batch of
# ZUVO_UNITY_BATCH source files instead of once per file. A file whose file-local
# names clash with another's in its batch is compiled alone: list it in its folder's
# CMakeLists.txt with set_source_files_properties(<file> PROPERTIES
# SKIP_UNITY_BUILD_INCLUSION ON), or give the names a namespace of the file's own.
# The texts tables of the subsystems (texts.cpp, *_texts.cpp) all name their table
# kTexts: each is compiled on its own.
function(zuvo_unity target)
  if(ZUVO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZUVO_UNITY_BATCH})
    # A batch includes its sources as headers: GCC would warn that a test's class derives
    # from a fixture of the file's anonymous namespace.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    get_target_property(_srcs ${target} SOURCES)
    list(FILTER _srcs INCLUDE REGEX "texts\\.cpp$")
    if(_srcs)
      set_source_files_properties(${_srcs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
endfunction()

# zuvo_unity_alone(<files...>): sources of the calling folder compiled each on its own,
# outside the unity batches (their file-local names are also defined by another file of
# the same target).
function(zuvo_unity_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Qt and the standard library (with GoogleTest for the tests) precompiled once for all
# libraries and once for all tests (ZUVO_PCH, on by default): every target compiles with
# the same options, so one header serves them all and a clean build pays for two
# instead of one per target. A target that cannot use it (other options) compiles
# without it; -Winvalid-pch says so.
function(zuvo_precompile target kind)
  if(NOT ZUVO_PCH)
    return()
  endif()
  set(_owner zuvo_pch_${kind})
  if(NOT TARGET ${_owner})
    # Of the kind of its users (a library is compiled position-independent, an
    # executable position-independent for executables), or GCC refuses the header.
    set(_extra)
    if(kind STREQUAL "test")
      add_executable(${_owner} ${PROJECT_SOURCE_DIR}/cmake/pch_owner.cpp)
      target_link_libraries(${_owner} PRIVATE Qt6::Core GTest::gtest GTest::gtest_main)
      set(_extra <gtest/gtest.h>)
    else()
      add_library(${_owner} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_owner.cpp)
      target_link_libraries(${_owner} PRIVATE Qt6::Core)
    endif()
    set_target_properties(${_owner} PROPERTIES AUTOMOC OFF)
    target_precompile_headers(${_owner} PRIVATE
        <QByteArray> <QDateTime> <QHash> <QString> <QStringList> <QVariant>
        <algorithm> <functional> <map> <memory> <optional> <string> <vector> ${_extra})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_owner})
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# zuvo_test(<target> [DEPS <libs...>])
# One test executable made of every .cpp in the calling folder. Each of its cases is
# an entry of its own in CTest ("<target>.<Suite>.<Case>"), so that ctest -j spreads
# the cases over the cores and a failing case is named; the cases are listed when
# ctest runs (PRE_TEST), which costs one --gtest_list_tests per program and nothing at
# build time. A case that GoogleTest skips (GTEST_SKIP, or a PostgreSQL case without
# ZUVO_TEST_PG, see tests/support/test_main.cpp) is counted by CTest as skipped.
include(GoogleTest)
function(zuvo_test target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  if(NOT TARGET zuvo_test_main)
    add_library(zuvo_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
    target_link_libraries(zuvo_test_main PUBLIC GTest::gtest)
    # The folders the tests read their data from and write their templates to.
    target_compile_definitions(zuvo_test_main PRIVATE "ZUVO_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\""
                               "ZUVO_BINARY_DIR=\"${PROJECT_BINARY_DIR}\"")
  endif()
  add_executable(${target} ${_srcs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} zuvo_test_main GTest::gtest GTest::gmock)
  zuvo_precompile(${target} test)
  zuvo_unity(${target})
  math(EXPR _timeout "300 * ${ZUVO_TEST_TIMEOUT_FACTOR}")
  math(EXPR _discovery "60 * ${ZUVO_TEST_TIMEOUT_FACTOR}")
  gtest_discover_tests(${target}
      TEST_PREFIX "${target}."
      NO_PRETTY_VALUES
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT ${_discovery}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES LABELS ${target} TIMEOUT ${_timeout})
endfunction()

# zuvo_e2e(<name> <script.py> [TIMEOUT <seconds>] [PYTHON_MODULES <modules...>]
#          [FAMILIES <families...>] [ARGS <args...>])
# An end-to-end test: a Python client script of the calling folder run by the system's
# Python with the given arguments (usually the server executable), with tests/app (the
# shared e2e_common) on its path. Registered only when that Python can import the
# modules the script needs (websockets unless told otherwise); each set of modules is
# probed once per configuration.
# A script that runs on both engines (through e2e_common's run_on_both_engines,
# on_private_pg_database or engine_wanted) is one entry per engine, "<name>.SQLite" and
# "<name>.PostgreSQL", the latter skipped (exit code 77) without ZUVO_TEST_PG; with
# FAMILIES, one entry per family and engine ("<name>.<family>.<engine>"), each with a
# server of its own, so that ctest -j runs them side by side.
function(zuvo_e2e name script)
  cmake_parse_arguments(ARG "" "TIMEOUT" "PYTHON_MODULES;ARGS;FAMILIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${ZUVO_TEST_TIMEOUT_FACTOR}")
  if(NOT ARG_PYTHON_MODULES)
    set(ARG_PYTHON_MODULES websockets)
  endif()
  list(JOIN ARG_PYTHON_MODULES ", " _imports)
  string(MAKE_C_IDENTIFIER "zuvo_python_imports_${_imports}" _probe)
  get_property(_known GLOBAL PROPERTY ${_probe} SET)
  if(NOT _known)
    execute_process(COMMAND /usr/bin/python3 -c "import ${_imports}"
                    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    set_property(GLOBAL PROPERTY ${_probe} ${_rc})
  endif()
  get_property(_rc GLOBAL PROPERTY ${_probe})
  if(NOT _rc EQUAL 0)
    return()
  endif()
  set(_path ${CMAKE_CURRENT_SOURCE_DIR}/${script})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_path})
  file(READ ${_path} _text)
  set(_engines -)
  if(_text MATCHES "run_on_both_engines|on_private_pg_database|engine_wanted")
    set(_engines SQLite PostgreSQL)
  endif()
  set(_families -)
  if(ARG_FAMILIES)
    set(_families ${ARG_FAMILIES})
  endif()
  foreach(_family ${_families})
    foreach(_engine ${_engines})
      set(_test ${name})
      set(_env "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/app" "ZUVO_BINARY_DIR=${PROJECT_BINARY_DIR}")
      if(NOT _family STREQUAL "-")
        string(APPEND _test ".${_family}")
        list(APPEND _env "ZUVO_E2E_FAMILY=${_family}")
      endif()
      if(NOT _engine STREQUAL "-")
        string(APPEND _test ".${_engine}")
        list(APPEND _env "ZUVO_E2E_ENGINE=${_engine}")
      endif()
      add_test(NAME ${_test} COMMAND /usr/bin/python3 ${_path} ${ARG_ARGS})
      # COST: the long entries start first, so that ctest -j does not end on one of them.
      set_tests_properties(${_test} PROPERTIES TIMEOUT ${ARG_TIMEOUT} SKIP_RETURN_CODE 77 LABELS e2e COST 1000
                           ENVIRONMENT "${_env}")
    endforeach()
  endforeach()
endfunction()

# zuvo_bench(<source.cpp> [DEPS <libs...>]): one Google Benchmark executable per source.
function(zuvo_bench src)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  get_filename_component(_name ${src} NAME_WE)
  add_executable(bench_${_name} ${src})
  target_include_directories(bench_${_name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(bench_${_name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
