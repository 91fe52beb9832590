# Shared compile settings and helpers for the Quorl targets.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)

find_program(QUORL_CCACHE ccache)
if(QUORL_CCACHE)
  # Precompiled headers are only cacheable with these sloppiness settings.
  set(launcher ${CMAKE_COMMAND} -E env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime" ${QUORL_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

add_library(quorl_build_settings INTERFACE)
target_compile_definitions(quorl_build_settings INTERFACE
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00 NTDDI_VERSION=0x0A000006)
target_compile_options(quorl_build_settings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>)
# The product keeps its debug information (RelWithDebInfo's -g): the crash capture symbolises the
# program's own frames from it. dbghelp can read DWARF 4 but not GCC 12's default DWARF 5. The
# version stands first on every command line, so that a folder that turns debug information off
# (the tests) is not overruled by it.
string(APPEND CMAKE_C_FLAGS " -gdwarf-4")
string(APPEND CMAKE_CXX_FLAGS " -gdwarf-4")
target_link_options(quorl_build_settings INTERFACE -static -static-libgcc -static-libstdc++)
target_include_directories(quorl_build_settings INTERFACE ${PROJECT_SOURCE_DIR})

# The big system headers every folder uses, compiled once per target.
set(QUORL_PCH_HEADERS
  <windows.h> <string> <string_view> <vector> <memory> <mutex> <atomic> <thread>
  <functional> <algorithm> <cstdint> <optional> <map> <unordered_map>)

# Every target compiles with the same settings, so one precompiled copy of these headers serves them
# all; a copy per target cost over 100 MB of disk and its own compile each.
add_library(quorl_pch_host STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_host.cpp)
target_link_libraries(quorl_pch_host PUBLIC quorl_build_settings)
target_precompile_headers(quorl_pch_host PRIVATE ${QUORL_PCH_HEADERS})

function(quorl_pch target)
  target_precompile_headers(${target} REUSE_FROM quorl_pch_host)
endfunction()

# The tests are built for the speed of building, not of running: -O1 and no debug information,
# set on their folder (tests/CMakeLists.txt), which also makes their own precompiled headers with
# gtest and gmock. A program that reads its own symbols back (SYMBOLS) keeps its debug information
# and then uses the product's precompiled headers, which carry the same kind of it.
set(QUORL_TEST_COMPILE_OPTIONS $<$<COMPILE_LANGUAGE:C,CXX>:-O1> $<$<COMPILE_LANGUAGE:C,CXX>:-g0>)

# quorl_library(<name> SOURCES ... [DEPS ...]) - one static library per top folder of the layout.
function(quorl_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  # As with the test programs, a library's sources compile eight to a unit: reading the shared
  # headers once for them is most of a build's time. The names a file keeps to itself therefore
  # differ across its library, which scripts/check_unity_names.py checks.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_link_libraries(${name} PUBLIC quorl_build_settings ${ARG_DEPS})
  quorl_pch(${name})
  # Each subsystem folder shows as a group of its own in an IDE, under its path from the top of the
  # tree (a library may compile another top folder's files); generated files stay ungrouped.
  set(in_tree "")
  foreach(source IN LISTS ARG_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE full)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${full}" NORMALIZE inside)
    if(inside)
      list(APPEND in_tree ${full})
    endif()
  endforeach()
  source_group(TREE ${PROJECT_SOURCE_DIR} FILES ${in_tree})
endfunction()

# quorl_test(<name> SOURCES ... [DEPS ...] [WINDOW] [SYMBOLS] [POINTER] [FOREGROUND] [OWN_SESSION]) - one test program, registered as one
# ctest test and run under Wine through the crosscompiling emulator. Test programs are compiled and
# linked without debug information (the product libraries' is stripped at the link: it made each of
# them hundreds of megabytes), except those marked SYMBOLS, whose tests read their own symbols back.
function(quorl_test name)
  cmake_parse_arguments(ARG "WINDOW;SYMBOLS;POINTER;FOREGROUND;OWN_SESSION" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # A program's sources are compiled together, a few to one unit, so the headers they share are
  # read once for them; the names each file keeps to itself therefore differ across the program.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_link_libraries(${name} PRIVATE quorl_build_settings quorl_test_support ${ARG_DEPS} GTest::gmock)
  if(ARG_SYMBOLS)
    target_compile_options(${name} PRIVATE -g)
    quorl_pch(${name})
  else()
    target_link_options(${name} PRIVATE -Wl,--strip-debug)
    target_precompile_headers(${name} REUSE_FROM quorl_test_pch_host)
  endif()
  # Programs that move the one pointer of a display (SetCursorPos, SendInput) or ask which window
  # lies under it, and programs whose windows must stay the active ones (an open popup menu closes
  # when its owner is deactivated; without a window manager any other program's new window takes the
  # foreground), each run on an Xvfb and a Wine session of their own (scripts/private_session.sh),
  # so they run beside the others; so do programs whose files in the user data folder no other program
  # may read or write while they run (OWN_SESSION). No program needs the whole machine, so none runs
  # alone (RUN_SERIAL).
  set(session "")
  if(ARG_POINTER OR ARG_FOREGROUND OR ARG_OWN_SESSION)
    set(session -DSESSION=${PROJECT_SOURCE_DIR}/scripts/private_session.sh -DBUILD_DIR=${CMAKE_BINARY_DIR})
  endif()
  # The program passes only when it exits with 0 and printed the line that its main writes after
  # every test passed (tests/support/test_main.h): a process that died half-way may still exit with 0.
  # Under Wine the program's exit code is read from its Windows process (tests/support/windows_exit_main.cpp).
  set(relay "")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(relay -DRELAY=$<TARGET_FILE:quorl_windows_exit>)
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
            ${relay} ${session} -P ${PROJECT_SOURCE_DIR}/cmake/run_test_program.cmake)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_WINDOW)
    set_tests_properties(${name} PROPERTIES LABELS window)
  endif()
  if(session)
    set_property(TEST ${name} APPEND PROPERTY LABELS private_session)
  endif()
endfunction()
