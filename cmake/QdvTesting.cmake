# Test code is compiled for debugging in an optimised build (the libraries it
# tests keep the build's optimisation): it runs once, and -Og halves its
# compile time. g++ then reports std::regex's and std::function's members as
# maybe used uninitialised (a false warning of g++ 12 at -Og once the headers
# are precompiled); clang's builds keep checking test code for it.
# In the sanitizer builds test code is compiled without optimisation and
# without the fuzzers' coverage instrumentation, which only the libraries
# and the fuzz targets need: that compiles test code about two and a half
# times faster, and the code under test keeps its own flags.
set(QDV_TEST_OPT "")
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(QDV_TEST_OPT -Og)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND QDV_TEST_OPT -Wno-maybe-uninitialized)
  endif()
elseif(QDV_SANITIZE OR QDV_TSAN)
  set(QDV_TEST_OPT -O0)
  if(QDV_FUZZ)
    # Without coverage the build's list of code left out of it goes unused.
    list(APPEND QDV_TEST_OPT -fno-sanitize=fuzzer-no-link -Wno-unused-command-line-argument)
  endif()
endif()

# GoogleTest's, GoogleMock's and the standard library's headers take about a
# third of a test file's compile time: they are precompiled once, with the
# test targets' own flags, and reused by every test target.
set(QDV_TEST_PCH OFF)
if(QDV_TESTS)
  set(QDV_TEST_PCH ON)
  add_executable(qdv_test_pch_host ${PROJECT_SOURCE_DIR}/tests/support/pch_host.cpp)
  target_link_libraries(qdv_test_pch_host PRIVATE GTest::gtest GTest::gmock qdv_options)
  target_compile_options(qdv_test_pch_host PRIVATE ${QDV_TEST_OPT})
  target_precompile_headers(qdv_test_pch_host PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestPrelude.h)
endif()

# qdv_test(<name> SOURCES ... LIBS ... [LABELS <label>] [X_DISPLAY])
# One GoogleTest executable; every test case becomes a CTest test. The test
# main points the preferences, the data folder and the temporary folder at
# a fresh folder per run, so tests never touch the user's own files.
# X_DISPLAY: the tests use the X display and its one pointer and keyboard,
# so they run one at a time (a CTest resource lock).
function(qdv_test name)
  if(NOT QDV_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "X_DISPLAY" "" "SOURCES;LIBS;LABELS" ${ARGN})
  # One label per test: a list would be split apart on its way through
  # test discovery.
  set(label unit)
  if(T_LABELS)
    list(GET T_LABELS 0 label)
  endif()
  # The ThreadSanitizer build runs only the thread tests; the others stay
  # defined (callers may set their properties) but are not built, since some
  # replace operator new, which that runtime defines itself.
  set(exclude "")
  if(QDV_TSAN AND NOT label STREQUAL "threads")
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  add_executable(${name} ${exclude} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qdv_testmain GTest::gtest GTest::gmock qdv_options)
  target_compile_options(${name} PRIVATE ${QDV_TEST_OPT})
  if(QDV_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM qdv_test_pch_host)
  endif()
  if(exclude)
    return()
  endif()
  set(lock "")
  if(T_X_DISPLAY)
    set(lock RESOURCE_LOCK x_display)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${label} TIMEOUT 300 ${lock})
endfunction()

# qdv_fuzzer(<name>_fuzz SOURCES ... LIBS ... [CORPUS <folder>] [SHARE <n>])
# A libFuzzer target, built only with QDV_FUZZ (clang) into <build>/fuzz,
# where scripts/fuzz.sh finds it. Its kept corpus folder, if any, seeds the
# fuzzer and is replayed as a regular test in every build. SHARE (default 1)
# weighs its part of scripts/fuzz.sh's time: the targets that run a whole
# engine per input make tens of inputs a second where a file reader makes
# thousands, and take longer to replay their corpus before they explore.
function(qdv_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS;SHARE" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SHARE)
    set(F_SHARE 1)
  endif()
  set(replay OFF)
  if(QDV_TESTS AND F_CORPUS)
    set(replay ON)
  endif()
  if(NOT QDV_FUZZ AND NOT replay)
    return()
  endif()
  # The target's sources are compiled once for the fuzzer and its replay:
  # the fuzzer's instrumentation is the build's own (-fsanitize=fuzzer-no-link
  # everywhere), only its link adds libFuzzer's main.
  add_library(${name}_objects OBJECT ${F_SOURCES})
  target_link_libraries(${name}_objects PRIVATE ${F_LIBS} qdv_options)
  if(QDV_FUZZ)
    add_executable(${name} $<TARGET_OBJECTS:${name}_objects>)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS} qdv_options)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.corpus "${F_CORPUS}")
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.share "${F_SHARE}")
  endif()
  if(replay)
    add_executable(${name}_replay $<TARGET_OBJECTS:${name}_objects> ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay.cpp)
    target_link_libraries(${name}_replay PRIVATE ${F_LIBS} qdv_options)
    # Labelled "corpus" only, so that -L unit runs the unit tests without
    # the replays, and -L corpus the replays alone.
    add_test(NAME ${name}_corpus COMMAND ${name}_replay ${F_CORPUS})
    set_tests_properties(${name}_corpus PROPERTIES LABELS corpus)
  endif()
endfunction()

# qdv_bench(<name> SOURCES ... LIBS ...)
function(qdv_bench name)
  if(NOT QDV_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark qdv_options)
endfunction()

# qdv_test_folder(<prefix> LIBS ...)
# Every *Test.cpp of the calling folder becomes one test binary
# <prefix>_<file>, labelled "unit"; files named *ThreadTest.cpp are labelled
# "threads" instead and run again under ThreadSanitizer.
function(qdv_test_folder prefix)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    set(labels "")
    if(stem MATCHES "ThreadTest$")
      set(labels threads)
    endif()
    qdv_test(${prefix}_${stem} SOURCES ${src} LIBS ${T_LIBS} LABELS ${labels})
  endforeach()
endfunction()

# qdv_subsystem_library(<target> LIBS ...)
# The library of one subsystem folder: every *.cpp directly in the calling
# folder, linked to the libraries it builds on. Its tests/ folder (one binary
# per *Test.cpp) and every fuzz*/ folder with a CMakeLists.txt are added too.
# A folder without sources yet defines nothing; libraries named in LIBS
# must be defined before (the top folder adds the subsystems in order).
function(qdv_subsystem_library target)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # Subsystem libraries that have no sources yet are left out.
  set(libs "")
  foreach(lib IN LISTS L_LIBS)
    if(TARGET ${lib})
      list(APPEND libs ${lib})
    endif()
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${libs} PRIVATE qdv_options)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB fuzzdirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/fuzz*)
  foreach(dir IN LISTS fuzzdirs)
    if(EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
