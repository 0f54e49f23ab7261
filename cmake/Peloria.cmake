# Shared helpers for the project's targets.

# Runtime search path of a deliverable in lib/: its neighbours in lib/.
function(peloria_library_rpath target)
  set_target_properties(${target} PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Runtime search path of an executable in bin/: the libraries in ../lib.
function(peloria_executable_rpath target)
  set_target_properties(${target} PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN/../lib")
endfunction()

# A shared library or module of ours resolves every symbol at its link. Clang keeps its sanitizer
# and fuzzer runtimes in the executables, so its instrumented builds leave the check out.
function(peloria_no_undefined target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (PELORIA_SANITIZE OR PELORIA_TSAN OR PELORIA_FUZZ))
    return()
  endif()
  target_link_options(${target} PRIVATE "LINKER:--no-undefined")
endfunction()

# One test executable per folder from its "*_test.cpp" files; CTest runs each file's test suites
# as "<suite>.<file stem>" in a process of their own, so singletons and the simulated camera's
# state never leak from one file's tests into another's. A file named under STANDALONE gets an
# executable of its own: it links stand-ins in place of library functions. The other files are
# compiled together in batches (peloria_source_batches), so each keeps its code, "using" lines
# included, in a namespace named after its file stem and #undefs the macros it defines.
# The files under TSAN_SHARDED run, in the ThreadSanitizer build, as shards of their tests
# (peloria_register_test_file's SHARDS).
#   peloria_add_test_folder(<suite> LIBS <libraries...> [SOURCES <extra sources...>]
#                           [STANDALONE <files...>] [TSAN_SHARDED <files...>])
function(peloria_add_test_folder suite)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES;STANDALONE;TSAN_SHARDED" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(shared_sources)
  set(standalone_targets)
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME)
    if(name IN_LIST ARG_STANDALONE)
      get_filename_component(stem ${src} NAME_WE)
      peloria_test_executable(${suite}_${stem} ${src} ${ARG_SOURCES})
      target_link_libraries(${suite}_${stem} PRIVATE ${ARG_LIBS})
      peloria_register_test_file(${suite} ${src} ${suite}_${stem})
      list(APPEND standalone_targets ${suite}_${stem})
    else()
      list(APPEND shared_sources ${src})
    endif()
  endforeach()
  set(exe ${suite}_tests)
  peloria_test_executable(${exe} ${shared_sources} ${ARG_SOURCES})
  # Building the folder's program builds every program of the folder.
  if(standalone_targets)
    add_dependencies(${exe} ${standalone_targets})
  endif()
  # Test files keep their names apart by namespace, so any grouping builds: larger batches parse
  # GoogleTest and the libraries' headers fewer times.
  set(PELORIA_BATCH_SIZE ${PELORIA_TEST_BATCH_SIZE})
  peloria_batch_target(${exe} NAME ${suite} SKIP ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
  foreach(src IN LISTS shared_sources)
    get_filename_component(name ${src} NAME)
    set(shards 1)
    if(PELORIA_TSAN AND name IN_LIST ARG_TSAN_SHARDED)
      set(shards ${PELORIA_TSAN_SHARDS})
    endif()
    peloria_register_test_file(${suite} ${src} ${exe} SHARDS ${shards})
  endforeach()
endfunction()

# The window programs that take minutes under ThreadSanitizer run in this many shards there, each
# a CTest test of its own within the common timeout.
set(PELORIA_TSAN_SHARDS 4 CACHE STRING "Shards of a test file named under TSAN_SHARDED in the ThreadSanitizer build")

# Source files compiled together in one object: the headers every file includes (GoogleTest, Qt,
# Boost, OpenCV) are parsed once per batch instead of once per file, which is most of a file's
# compile time. 1 compiles each file on its own.
set(PELORIA_BATCH_SIZE 8 CACHE STRING "Source files of a target compiled together in one object")
set(PELORIA_TEST_BATCH_SIZE 16 CACHE STRING "Test files of a folder compiled together in one object")

# Writes the batch sources of <name> into the build tree and returns them in <out>. Unlike CMake's
# own unity build, a batch names its files by their path from the source root, so its bytes are the
# same in every clone and the compiler cache hits across clones; a batch file is rewritten only
# when its list changes, so a re-configure recompiles nothing. The target that compiles the batches
# needs the source root among its include directories.
function(peloria_source_batches name out)
  list(LENGTH ARGN count)
  if(PELORIA_BATCH_SIZE LESS_EQUAL 1 OR count LESS_EQUAL 1)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  # As many batches as the size demands, with the files spread evenly over them.
  math(EXPR batch_count "(${count} + ${PELORIA_BATCH_SIZE} - 1) / ${PELORIA_BATCH_SIZE}")
  math(EXPR last "${batch_count} - 1")
  set(batches)
  foreach(batch RANGE ${last})
    math(EXPR first "${batch} * ${count} / ${batch_count}")
    math(EXPR end "(${batch} + 1) * ${count} / ${batch_count}")
    set(content "// Generated by peloria_source_batches: files of ${name} compiled together.\n")
    while(first LESS end)
      list(GET ARGN ${first} src)
      file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${src})
      string(APPEND content "#include \"${path}\"\n")
      math(EXPR first "${first} + 1")
    endwhile()
    set(batch_file ${CMAKE_CURRENT_BINARY_DIR}/batches/${name}_batch${batch}.cpp)
    file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}" @ONLY)
    list(APPEND batches ${batch_file})
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()

# Compiles the .cpp files of a target in batches (peloria_source_batches); its other
# sources (C files, headers, generated moc files) and the files under SKIP (paths from the target's
# folder) compile as before.
# The batched files stay in the target as headers, so the IDEs list them and AUTOMOC still scans
# them. A file's static functions and anonymous namespace are shared with the other files of its
# batch, so their names must differ from file to file, and no file leaves a "using namespace" or
# a macro behind for the next one.
# NAME names the batch files (the target's name by default).
#   peloria_batch_target(<target> [NAME <name>] [SKIP <files...>])
function(peloria_batch_target target)
  cmake_parse_arguments(ARG "" "NAME" "SKIP" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${target})
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(skip)
  foreach(src IN LISTS ARG_SKIP)
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${source_dir})
    list(APPEND skip ${path})
  endforeach()
  set(batched)
  foreach(src IN LISTS sources)
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${source_dir})
    get_source_file_property(generated ${path} GENERATED)
    if(path MATCHES "\\.cpp$" AND NOT generated AND NOT path IN_LIST skip)
      list(APPEND batched ${path})
    endif()
  endforeach()
  peloria_source_batches(${ARG_NAME} batches ${batched})
  if(batches STREQUAL batched)
    return()
  endif()
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  # GCC takes an included source file for a header and warns of every class whose member's type
  # lives in the file's anonymous namespace; clang knows no such warning.
  set_source_files_properties(${batches} PROPERTIES
    COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage> SKIP_AUTOGEN ON)
  target_sources(${target} PRIVATE ${batches})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

function(peloria_test_executable exe)
  add_executable(${exe} ${ARGN})
  target_link_libraries(${exe} PRIVATE GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  # A precompiled header is rebuilt in every build tree and would make each test object a cache miss.
  if(NOT CCACHE_PROGRAM)
    target_precompile_headers(${exe} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  # The code under test keeps the build's optimisation; the tests' own code is compiled without
  # it in every build, which halves its compile time and costs little at run time.
  target_compile_options(${exe} PRIVATE -O0)
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# For the tests of readers that face claimed image sizes: under the sanitizers a single allocation
# above 2 GiB, as a reader trusting such a size asks, aborts (allocator_may_return_null stays 0),
# and so does a process whose resident memory passes 2 GiB, as libFuzzer stops its targets: a
# reader that fills a claimed size in several smaller requests fails here too.
set(PELORIA_ALLOCATION_CAP "ASAN_OPTIONS=max_allocation_size_mb=2048:hard_rss_limit_mb=2048")

# The environment giving a test a home of its own in the build tree, so that what the code under
# test saves in the user's folders (preferences, histories) never reaches the real ones.
function(peloria_test_home test out)
  set(home "${CMAKE_BINARY_DIR}/test-homes/${test}")
  file(MAKE_DIRECTORY "${home}")
  set(${out} "HOME=${home};XDG_DATA_HOME=${home}/.local/share;XDG_CONFIG_HOME=${home}/.config;XDG_CACHE_HOME=${home}/.cache" PARENT_SCOPE)
endfunction()

# Registers the test suites defined in one source file as one CTest test, <suite>.<file><SUFFIX>,
# with ENVIRONMENT added to the test's own. With SHARDS above 1 the file's tests are split among
# that many tests, <suite>.<file><SUFFIX>.<k>of<n>, GoogleTest's shards, each in a process and a
# home of its own.
#   peloria_register_test_file(<suite> <source> <executable> [SUFFIX <suffix>] [SHARDS <n>]
#                              [ENVIRONMENT <var=value...>])
function(peloria_register_test_file suite src exe)
  cmake_parse_arguments(ARG "" "SUFFIX;SHARDS" "ENVIRONMENT" ${ARGN})
  get_filename_component(stem ${src} NAME_WE)
  set(test ${suite}.${stem}${ARG_SUFFIX})
  file(READ ${src} text)
  string(REGEX MATCHALL "(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t\r\n]*[A-Za-z0-9_]+" found "${text}")
  set(filter)
  foreach(match IN LISTS found)
    string(REGEX REPLACE ".*\\([ \t\r\n]*" "" name "${match}")
    # Plain, value-parameterised (Prefix/Suite.Test/N) and typed (Suite/N.Test) names.
    list(APPEND filter "${name}.*" "*/${name}.*" "${name}/*" "*/${name}/*")
  endforeach()
  list(REMOVE_DUPLICATES filter)
  if(NOT filter)
    message(FATAL_ERROR "${src} defines no test")
  endif()
  list(JOIN filter ":" filter)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
  set(shards 1)
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(name ${test})
    set(extra)
    if(shards GREATER 1)
      math(EXPR number "${index} + 1")
      set(name ${test}.${number}of${shards})
      set(extra "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};")
    endif()
    add_test(NAME ${name} COMMAND ${exe} --gtest_brief=1 "--gtest_filter=${filter}")
    peloria_test_home(${name} home)
    if(ARG_ENVIRONMENT)
      string(APPEND extra "${ARG_ENVIRONMENT};")
    endif()
    # The window suites run for tens of seconds each: started first, they leave no long tail on a
    # machine of few cores when a fresh build tree has no timings of its own yet.
    if(suite STREQUAL "PeloriaApp" OR ARG_SUFFIX STREQUAL ".serve")
      set_tests_properties(${name} PROPERTIES COST 100)
    endif()
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${extra}${home};PELORIA_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;PELORIA_BUILD_DIR=${CMAKE_BINARY_DIR};QT_QPA_PLATFORM=offscreen;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:second_deadlock_stack=1"
      TIMEOUT 600)
  endforeach()
endfunction()

# Registers the files matching the patterns of the current test folder once more as
# <suite>.<file>.serve, where every main-thread lock entry first serves the posted work. The
# sanitizer build and the optimised one both run them: a block freed too early that the sanitizer's
# quarantine keeps readable breaks the optimised build's heap. The ThreadSanitizer build leaves them
# out for its time.
#   peloria_add_serve_on_lock_tests(<suite> <executable target> <glob patterns...>)
function(peloria_add_serve_on_lock_tests suite exe)
  if(PELORIA_TSAN)
    return()
  endif()
  set(patterns)
  foreach(pattern IN LISTS ARGN)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  foreach(src IN LISTS sources)
    peloria_register_test_file(${suite} ${src} ${exe} SUFFIX .serve ENVIRONMENT PELORIA_TEST_SERVE_ON_LOCK=1)
  endforeach()
endfunction()

# Runs the test suites matching the filter of a test executable once more on an X server started
# by xvfb-run, when it is installed.
#   peloria_add_xvfb_test(<name> <executable target> <gtest filter>)
function(peloria_add_xvfb_test name exe filter)
  find_program(PELORIA_XVFB_RUN xvfb-run)
  if(NOT PELORIA_XVFB_RUN)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${PELORIA_XVFB_RUN} -a $<TARGET_FILE:${exe}> --gtest_brief=1 "--gtest_filter=${filter}")
  peloria_test_home(${name} home)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${home};PELORIA_BUILD_DIR=${CMAKE_BINARY_DIR};QT_QPA_PLATFORM=xcb;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:second_deadlock_stack=1"
    TIMEOUT 600)
endfunction()
