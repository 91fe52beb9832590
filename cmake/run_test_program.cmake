# Runs one test program (under the cross-compiling emulator when there is one) and passes only when
# it ended with exit code 0 and printed the line its main writes after every test passed. Either
# alone is not enough: Wine ends a process that called an unimplemented function with code 0, and
# a program can crash in its teardown after the last test printed its result.
#
# With SESSION (scripts/private_session.sh) and BUILD_DIR, the program runs on an Xvfb and a Wine
# session of its own instead of the shared ones; PROGRAM_ARGS go before the test framework's.
#
#   cmake -DPROGRAM=<exe> [-DEMULATOR=<runner> [-DRELAY=<exe>]] [-DSESSION=<script> -DBUILD_DIR=<build>]
#         [-DPROGRAM_ARGS=<list>] -P run_test_program.cmake

set(completion "[quorl] all tests of this program ran and passed")
# With RELAY (tests/support/windows_exit_main.cpp), the emulator runs the relay, which starts the
# program by its Windows path and ends with the exit code of the program's Windows process.
set(program "${PROGRAM}")
set(started "")
if(RELAY AND EMULATOR)
  string(REPLACE "/" "\\" windows_path "${PROGRAM}")
  set(program "${RELAY}" "Z:${windows_path}")
  # The relay leaves this file as it starts. Wine has now and then ended with 1 at once, before the
  # relay ran, so before any test did; such a start is made once more, and the output says so.
  set(started "${PROGRAM}.started")
  string(REPLACE "/" "\\" windows_started "${started}")
  set(ENV{QUORL_RELAY_STARTED} "Z:${windows_started}")
endif()
set(launcher "")
if(SESSION)
  set(ENV{QUORL_BUILD_DIR} "${BUILD_DIR}")
  set(launcher bash ${SESSION})
endif()
foreach(attempt 1 2)
  if(started)
    file(REMOVE "${started}")
  endif()
  execute_process(
    COMMAND ${launcher} ${EMULATOR} ${program} ${PROGRAM_ARGS} --gtest_brief=1
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ECHO_OUTPUT_VARIABLE
    ECHO_ERROR_VARIABLE)
  if(result STREQUAL "0" OR NOT started OR EXISTS "${started}" OR attempt EQUAL 2)
    break()
  endif()
  message("[quorl] ${PROGRAM}: the emulator ended with ${result} before the relay started; starting it once more")
endforeach()
if(started)
  file(REMOVE "${started}")
endif()
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} ended with ${result}")
endif()
string(FIND "${output}" "${completion}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} ended before all of its tests ran and passed")
endif()
