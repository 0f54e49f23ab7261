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

# One test executable per "*_test.cpp" file of the calling folder, each registered with CTest
# under "<suite>.<file stem>". Each file gets a process of its own, so singletons and the
# simulated camera's state never leak from one file's tests into another's.
#   peloria_add_test_folder(<suite> LIBS <libraries...> [SOURCES <extra shared sources...>])
function(peloria_add_test_folder suite)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src IN LISTS test_sources)
    get_filename_component(stem ${src} NAME_WE)
    set(exe ${suite}_${stem})
    add_executable(${exe} ${src} ${ARG_SOURCES})
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${suite}.${stem} COMMAND ${exe} --gtest_brief=1)
    set_tests_properties(${suite}.${stem} PROPERTIES
      ENVIRONMENT "PELORIA_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;PELORIA_BUILD_DIR=${CMAKE_BINARY_DIR};UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
      TIMEOUT 600)
  endforeach()
endfunction()
