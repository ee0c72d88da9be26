# velmora_resource_script(TARGET HEADER_DIR): compiles app/velmora.rc (the icon, the version
# record and the manifest) into TARGET, the version record from the velmora_version.h found in
# HEADER_DIR.
#
# MinGW's windres hands its preprocessor one command line, through the shell (or, with
# --use-temp-file, split at spaces by itself), with the include folders and the script's path
# in it as they are: a folder name holding a space, $, ', ( or ` is cut apart there, or run.
# So windres is run inside a folder of the build tree, on copies under relative names that
# hold none of them, whatever the paths of the checkout and the build tree.
function(velmora_resource_script target header_dir)
  set(sources ${PROJECT_SOURCE_DIR}/app/velmora.rc ${PROJECT_SOURCE_DIR}/app/velmora.ico
    ${PROJECT_SOURCE_DIR}/app/velmora.manifest)
  if(CMAKE_RC_COMPILER MATCHES "windres" AND NOT CMAKE_RC_COMPILER MATCHES "llvm")
    set(stage ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
    set(object ${stage}/velmora.rc.obj)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory app
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${sources} app
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${header_dir}/velmora_version.h .
      COMMAND ${CMAKE_RC_COMPILER} -O coff -I . app/velmora.rc velmora.rc.obj
      WORKING_DIRECTORY ${stage}
      DEPENDS ${sources} ${header_dir}/velmora_version.h
      COMMENT "Building the resources of ${target}"
      VERBATIM)
    target_sources(${target} PRIVATE ${object})
  else()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/app/velmora.rc)
    # The script's own header first, then the checkout for the files the script names.
    target_include_directories(${target} BEFORE PRIVATE ${header_dir} ${PROJECT_SOURCE_DIR})
    set_property(SOURCE ${PROJECT_SOURCE_DIR}/app/velmora.rc APPEND PROPERTY OBJECT_DEPENDS
      ${PROJECT_SOURCE_DIR}/app/velmora.ico ${PROJECT_SOURCE_DIR}/app/velmora.manifest
      ${header_dir}/velmora_version.h)
  endif()
endfunction()
