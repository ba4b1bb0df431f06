# quenda_test(NAME SOURCES ... [LIBS ...] [NETNS] [TIMEOUT s])
# Every test runs headless (offscreen platform). NETNS tests run inside the
# project's private network namespace and are skipped (exit 77) without root.
# The time-out only stops a test that hangs, so it leaves room for a
# sanitizer build on a slow, shared machine, where a test takes many times
# as long as on an idle one.
set(QUENDA_TEST_TIMEOUT 600 CACHE STRING "Seconds after which CTest stops a test that has not ended")
function(quenda_test name)
  cmake_parse_arguments(T "NETNS" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  if(T_NETNS)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/tools/netns-run $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${QUENDA_TEST_TIMEOUT})
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUENDA_SOURCE_DIR=${PROJECT_SOURCE_DIR};ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
