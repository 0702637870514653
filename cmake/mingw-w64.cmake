# Cross build of the Windows program with MinGW-w64 on Linux:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The tests run under Wine through the emulator setting.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QBX_MINGW_PREFIX x86_64-w64-mingw32)
# The posix-threads flavour: GoogleTest needs std::mutex and std::thread.
find_program(QBX_MINGW_CXX NAMES ${QBX_MINGW_PREFIX}-g++-posix ${QBX_MINGW_PREFIX}-g++ REQUIRED)
find_program(QBX_MINGW_CC NAMES ${QBX_MINGW_PREFIX}-gcc-posix ${QBX_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${QBX_MINGW_CXX})
if(QBX_MINGW_CC)
  set(CMAKE_C_COMPILER ${QBX_MINGW_CC})
endif()
set(CMAKE_RC_COMPILER ${QBX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QBX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QBX_WINE NAMES wine wine64)
if(QBX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QBX_WINE})
endif()
