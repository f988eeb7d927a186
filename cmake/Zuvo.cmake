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
# One test executable made of every .cpp in the calling folder, registered with CTest.
function(zuvo_test target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${target} ${_srcs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  zuvo_precompile(${target} test)
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "ZUVO_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZUVO_BINARY_DIR=${PROJECT_BINARY_DIR};QT_QPA_PLATFORM=offscreen"
      TIMEOUT 900)
endfunction()

# zuvo_e2e(<name> <script.py> [TIMEOUT <seconds>] [PYTHON_MODULES <modules...>] [ARGS <args...>])
# An end-to-end test: a Python client script of the calling folder run by the system's
# Python with the given arguments (usually the server executable), with tests/app (the
# shared e2e_common) on its path. Registered only when that Python can import the
# modules the script needs (websockets unless told otherwise); each set of modules is
# probed once per configuration.
function(zuvo_e2e name script)
  cmake_parse_arguments(ARG "" "TIMEOUT" "PYTHON_MODULES;ARGS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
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
  add_test(NAME ${name} COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/app")
endfunction()

# zuvo_bench(<source.cpp> [DEPS <libs...>]): one Google Benchmark executable per source.
function(zuvo_bench src)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  get_filename_component(_name ${src} NAME_WE)
  add_executable(bench_${_name} ${src})
  target_include_directories(bench_${_name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(bench_${_name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
