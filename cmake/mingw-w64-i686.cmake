# Cross build for 32-bit Windows with Debian's MinGW-w64 (posix thread model). Its default
# target (i686, x87 arithmetic, no SSE) runs on every 32-bit PC; the code that uses SSE2 or
# SSSE3 is compiled for them function by function and chosen at run time.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-gcc.cmake)
