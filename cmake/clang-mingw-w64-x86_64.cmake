# Cross build for 64-bit Windows with Debian's clang-14, on the headers, libraries and linker of
# Debian's MinGW-w64 (posix thread model): a second compiler over the same runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_PREFIX})
# The resource script goes through LLVM's own resource compiler, which preprocesses with clang.
set(CMAKE_RC_COMPILER llvm-windres-14)
set(CMAKE_AR ${MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${MINGW_PREFIX}-ranlib CACHE FILEPATH "")

# The sysroot keeps the host's /usr/include out: clang would otherwise find the MinGW gcc on
# PATH and search /usr/include behind the MinGW headers.
set(CMAKE_SYSROOT /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# HACK: clang-14 cannot read Debian's gcc version directory name ("12-posix"), so it finds
# neither libstdc++'s headers nor its libraries; ask the MinGW gcc where they are.
execute_process(
  COMMAND ${MINGW_PREFIX}-g++-posix -print-file-name=libstdc++.a
  OUTPUT_VARIABLE VELMORA_MINGW_LIBSTDCXX
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE VELMORA_MINGW_GCC_RESULT)
if(NOT VELMORA_MINGW_GCC_RESULT EQUAL 0 OR NOT IS_ABSOLUTE "${VELMORA_MINGW_LIBSTDCXX}")
  message(FATAL_ERROR "${MINGW_PREFIX}-g++-posix not found: clang uses its C++ library")
endif()
get_filename_component(VELMORA_MINGW_GCC_DIR "${VELMORA_MINGW_LIBSTDCXX}" DIRECTORY)
set(VELMORA_MINGW_CXX_INCLUDE ${VELMORA_MINGW_GCC_DIR}/include/c++)

# System includes, so that -Werror never fires inside libstdc++. Plain set, not append: CMake
# reads this file again for every try_compile.
set(VELMORA_MINGW_CXX_INCLUDE_FLAGS)
foreach(dir "" /${MINGW_PREFIX} /backward)
  string(APPEND VELMORA_MINGW_CXX_INCLUDE_FLAGS " -isystem ${VELMORA_MINGW_CXX_INCLUDE}${dir}")
endforeach()
set(CMAKE_CXX_FLAGS_INIT "${VELMORA_MINGW_CXX_INCLUDE_FLAGS}")

# MinGW's bfd linker and static runtimes. -pthread puts winpthreads into the driver's own
# library group: the posix libstdc++ and libgcc_eh both call it, and clang adds libgcc_eh
# after every library on the command line. The linker's "duplicate section ... has different
# size" lines are harmless: clang keeps its own copy of the standard exceptions' type info,
# libstdc++ has the same data padded to 16 bytes, and the linker keeps one of the two.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-fuse-ld=bfd -static -pthread -stdlib=libstdc++ -L${VELMORA_MINGW_GCC_DIR}")

# Every Windows binary runs under Wine here, through tools/wine-exec (the emulator, set by the
# project once the build tree is known): in the build tree's Wine session, which holds the
# prefix and the X server, and which it starts for the one program when none runs.
