# Project-wide compile options: warnings on, exact floating point (no
# fast-math, no contraction of multiply-add), optional sanitizers.
add_library(qdv_options INTERFACE)
target_compile_options(qdv_options INTERFACE
  -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual
  -ffp-contract=off -fno-fast-math)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(qdv_options INTERFACE -Wshadow=local)
endif()
if(QDV_WERROR)
  target_compile_options(qdv_options INTERFACE -Werror)
endif()

if(QDV_SANITIZE)
  # UBSan's object-size check is left out: AddressSanitizer already sees
  # every access outside an object, and that check keeps clang from
  # inlining even the smallest accessor, which makes the sanitizer build
  # (its fuzzers above all) several times slower.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=object-size -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(QDV_FUZZ)
  # Coverage instrumentation everywhere, so fuzzers see into the libraries
  # they link, not only their own entry file.
  add_compile_options(-fsanitize=fuzzer-no-link)
  # The engine's bookkeeping stays out of it (the file says which and why).
  # The list's digest goes on the command line too, so that an edited list
  # builds every object again (neither the build tool nor the compiler
  # cache reads the list itself).
  set(QDV_FUZZ_IGNORE ${PROJECT_SOURCE_DIR}/cmake/fuzz-coverage-ignore.txt)
  file(SHA1 ${QDV_FUZZ_IGNORE} QDV_FUZZ_IGNORE_DIGEST)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QDV_FUZZ_IGNORE})
  add_compile_options(-fsanitize-coverage-ignorelist=${QDV_FUZZ_IGNORE} -DQDV_FUZZ_IGNORE_DIGEST=${QDV_FUZZ_IGNORE_DIGEST})
endif()
if(QDV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

find_package(Threads REQUIRED)
