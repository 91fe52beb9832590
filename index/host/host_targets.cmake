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
