# Cross toolchain for the 32-bit Windows module: Debian's mingw-w64 i686.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The win32 thread model: its C++ runtime needs no winpthread, whose Vista
# imports (GetTickCount64), TLS callback and exception handler would keep our
# programs off Windows XP. Tests start threads with the Win32 API.
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# How the programs built here are run (Wine, under this project's preset) is
# the preset's or the caller's choice, as CMAKE_CROSSCOMPILING_EMULATOR.
