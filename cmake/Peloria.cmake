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

# One test executable per folder from its "*_test.cpp" files; CTest runs each file's test suites
# as "<suite>.<file stem>" in a process of their own, so singletons and the simulated camera's
# state never leak from one file's tests into another's. A file named under STANDALONE gets an
# executable of its own: it links stand-ins in place of library functions.
#   peloria_add_test_folder(<suite> LIBS <libraries...> [SOURCES <extra sources...>]
#                           [STANDALONE <files...>])
function(peloria_add_test_folder suite)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES;STANDALONE" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(shared_sources)
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME)
    if(name IN_LIST ARG_STANDALONE)
      get_filename_component(stem ${src} NAME_WE)
      peloria_test_executable(${suite}_${stem} ${src} ${ARG_SOURCES})
      target_link_libraries(${suite}_${stem} PRIVATE ${ARG_LIBS})
      peloria_register_test_file(${suite} ${src} ${suite}_${stem})
    else()
      list(APPEND shared_sources ${src})
    endif()
  endforeach()
  set(exe ${suite}_tests)
  peloria_test_executable(${exe} ${shared_sources} ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
  foreach(src IN LISTS shared_sources)
    peloria_register_test_file(${suite} ${src} ${exe})
  endforeach()
endfunction()

function(peloria_test_executable exe)
  add_executable(${exe} ${ARGN})
  target_link_libraries(${exe} PRIVATE GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  # A precompiled header is rebuilt in every build tree and would make each test object a cache miss.
  if(NOT CCACHE_PROGRAM)
    target_precompile_headers(${exe} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  # The sanitizer build optimises the code under test; the tests' own code is compiled without
  # optimisation, which nearly halves its compile time and costs little at run time.
  if(PELORIA_SANITIZE)
    target_compile_options(${exe} PRIVATE -O0)
  endif()
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# Registers the test suites defined in one source file as one CTest test.
function(peloria_register_test_file suite src exe)
  get_filename_component(stem ${src} NAME_WE)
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
  add_test(NAME ${suite}.${stem} COMMAND ${exe} --gtest_brief=1 "--gtest_filter=${filter}")
  set_tests_properties(${suite}.${stem} PROPERTIES
    ENVIRONMENT "PELORIA_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;PELORIA_BUILD_DIR=${CMAKE_BINARY_DIR};QT_QPA_PLATFORM=offscreen;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
    TIMEOUT 600)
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
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "PELORIA_BUILD_DIR=${CMAKE_BINARY_DIR};QT_QPA_PLATFORM=xcb;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
    TIMEOUT 600)
endfunction()
