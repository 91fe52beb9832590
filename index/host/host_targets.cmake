# The index host's run loop and entry, and the Quorl.Index program. Included from
# index/CMakeLists.txt, whose folder the paths are relative to.

quorl_library(quorl_index_host_run
  SOURCES
    host/host_command_line.cpp
    host/host_tick_rules.cpp
    host/host_window.cpp
    host/stress_data.cpp
    host/host_status_broadcast.cpp
    host/run_host.cpp
    host/index_host_entry.cpp
  DEPS quorl_index_host quorl_index_engine quorl_core quorl_common shell32 user32 advapi32)

# The program: its entry and the real parts behind the run loop. Only its entry file is compiled
# with -municode, which makes wWinMain the entry. It is built beside quorl.exe, where the program
# looks for it.
add_executable(quorl_index_program WIN32 host/quorl_index_main.cpp host/real_host_threads.cpp host/quorl_index.rc)
set_source_files_properties(host/quorl_index.rc PROPERTIES
  OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/host/quorl_index.manifest)
set_source_files_properties(host/quorl_index_main.cpp PROPERTIES COMPILE_OPTIONS -municode)
target_include_directories(quorl_index_program PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/host)
target_link_options(quorl_index_program PRIVATE -municode)
target_link_libraries(quorl_index_program PRIVATE quorl_build_settings quorl_index_host_run)
set_target_properties(quorl_index_program PROPERTIES OUTPUT_NAME Quorl.Index
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
