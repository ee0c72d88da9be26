# Compiler settings shared by every target of our own (not by GoogleTest or Benchmark).

# Warnings stop the project's own builds (the presets turn this on), not a user's build with
# a compiler that brings a warning of its own.
option(VELMORA_WERROR "Treat compiler warnings as errors" OFF)

# The oldest Windows the program runs on: Windows 7. The headers then offer nothing newer.
set(VELMORA_WINDOWS_FLOOR 0x0601)

function(velmora_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_17)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /utf-8 $<$<BOOL:${VELMORA_WERROR}>:/WX>)
    # MSVC deprecates the C runtime's fopen; the textures are read with it on purpose.
    target_compile_definitions(${target} PRIVATE _CRT_SECURE_NO_WARNINGS)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${VELMORA_WERROR}>:-Werror>)
  endif()
  if(WIN32)
    target_compile_definitions(${target} PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX
      _WIN32_WINNT=${VELMORA_WINDOWS_FLOOR} WINVER=${VELMORA_WINDOWS_FLOOR})
  endif()
endfunction()

# A MinGW executable that needs no MinGW DLLs next to it, and whose bytes depend on the sources
# alone: no link time in the PE header.
function(velmora_static_runtime target)
  if(MINGW)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
      -Wl,--no-insert-timestamp)
  endif()
endfunction()

# Neither the source folder nor the build folder ends up in a Windows program (file names in
# assertions and debugging information), so that two folders build the same bytes.
if(WIN32 AND NOT MSVC)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
    -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
endif()

if(VELMORA_SANITIZE AND NOT MSVC)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Coverage instrumentation for libFuzzer in every library the fuzz targets link.
if(VELMORA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
