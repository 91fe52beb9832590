# Runs one test program (under the cross-compiling emulator when there is one) and passes only when
# it ended with exit code 0 and printed the line its main writes after every test passed. Either
# alone is not enough: Wine ends a process that called an unimplemented function with code 0, and
# a program can crash in its teardown after the last test printed its result.
#
#   cmake -DPROGRAM=<exe> [-DEMULATOR=<runner>] -P run_test_program.cmake

set(completion "[quorl] all tests of this program ran and passed")
execute_process(
  COMMAND ${EMULATOR} ${PROGRAM} --gtest_brief=1
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ECHO_OUTPUT_VARIABLE
  ECHO_ERROR_VARIABLE)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} ended with ${result}")
endif()
string(FIND "${output}" "${completion}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} ended before all of its tests ran and passed")
endif()
