# Cross toolchain for Windows x64 with mingw-w64 GCC (posix thread model, so std::thread works).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORL_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${QUORL_TRIPLE}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QUORL_TRIPLE}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QUORL_TRIPLE}-windres REQUIRED)
find_program(CMAKE_AR NAMES ${QUORL_TRIPLE}-gcc-ar-posix ${QUORL_TRIPLE}-ar)
find_program(CMAKE_RANLIB NAMES ${QUORL_TRIPLE}-gcc-ranlib-posix ${QUORL_TRIPLE}-ranlib)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORL_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run under Wine on the build machine.
find_program(QUORL_WINE NAMES wine)
if(QUORL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORL_WINE})
endif()
