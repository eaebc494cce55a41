# Run as a script after the test program is linked (or, for a cross build, when CTest starts): asks
# the program for its tests and writes CTest one test per suite (all of the suite's cases in one
# process, filtered by name).
#
#   cmake -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D WORKING_DIRECTORY=... -D TIMEOUT=...
#         [-D TEST_EMULATOR=...] -P GTestSuiteTests.cmake
#
# TEST_EMULATOR, a list, runs the program (Wine for the Windows build).
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${TEST_EMULATOR} "${TEST_EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# The listing names each suite flush left, ending in ".", with its cases indented below; a typed or
# value-parameterised suite's line carries a "  # ..." comment after the name.
# (A Windows program's lines end in CR LF.)
string(REPLACE "\r" "" listing "${listing}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(command "")
foreach(part IN LISTS TEST_EMULATOR ITEMS "${TEST_EXECUTABLE}")
  string(APPEND command "[==[${part}]==] ")
endforeach()
set(script "")
set(suites 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND script
      "add_test([==[${suite}]==] ${command}[==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
      " TIMEOUT ${TIMEOUT})\n")
    math(EXPR suites "${suites} + 1")
  endif()
endforeach()
if(suites EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} listed no test suites:\n${listing}")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
