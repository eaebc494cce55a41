# Run as a script after the test program is linked (or, for a cross build, when CTest starts): asks
# the program for its tests and writes CTest one test per suite (all of the suite's cases in one
# process, filtered by name).
#
#   cmake -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D WORKING_DIRECTORY=... -D TIME_LIMITS=...
#         [-D TIME_SCALE_PERCENT=...] [-D TEST_EMULATOR=...] -P GTestSuiteTests.cmake
#
# TIME_LIMITS names the table of each suite's time limit in seconds ("Suite seconds" lines, "#"
# comments, a "*" line for every suite not named); TIME_SCALE_PERCENT stretches them all for a
# slower build (the sanitizers, an emulator). TEST_EMULATOR, a list, runs the program (Wine for the
# Windows build).
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED TIME_SCALE_PERCENT)
  set(TIME_SCALE_PERCENT 100)
endif()
file(STRINGS "${TIME_LIMITS}" limit_lines)
foreach(line IN LISTS limit_lines)
  if(line MATCHES "^([^ #]+)[ ]+([0-9]+)[ ]*$")
    math(EXPR seconds "(${CMAKE_MATCH_2} * ${TIME_SCALE_PERCENT} + 99) / 100")
    if(CMAKE_MATCH_1 STREQUAL "*")
      set(other_suites_limit ${seconds})
    else()
      set("limit_${CMAKE_MATCH_1}" ${seconds})
    endif()
  elseif(NOT line MATCHES "^[ ]*(#.*)?$")
    message(FATAL_ERROR "${TIME_LIMITS}: not a \"Suite seconds\" line: ${line}")
  endif()
endforeach()
if(NOT DEFINED other_suites_limit)
  message(FATAL_ERROR "${TIME_LIMITS} gives no \"*\" line, the limit of the suites it does not name")
endif()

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
    if(DEFINED "limit_${suite}")
      set(timeout "${limit_${suite}}")
    else()
      set(timeout ${other_suites_limit})
    endif()
    string(APPEND script
      "add_test([==[${suite}]==] ${command}[==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
      " TIMEOUT ${timeout})\n")
    math(EXPR suites "${suites} + 1")
  endif()
endforeach()
if(suites EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} listed no test suites:\n${listing}")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
