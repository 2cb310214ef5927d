# quillmar_add_bootstrap(TARGET <name> RUNTIME_DIR <dir> OUTPUT_NAME <file.exe>
#                        [STUB <stub.exe>] [REQUIRE_ADMIN] [DEPENDS <targets or files...>])
#
# Packs the runtime directory <dir> (with QuillmarInstaller.exe at its root) into a copy of the
# bootstrap stub at build time, giving ${CMAKE_CURRENT_BINARY_DIR}/<file.exe>; the target <name>
# builds it. The stub defaults to this project's quillmar-bootstrap target. The packer is this
# project's quillmar-pack; in a cross build it is the host packer named by QUILLMAR_HOST_PACKER
# (default: the host preset's build), or else the cross-built one under Wine.
# The exe is packed again whenever a file under <dir> (as found at configure time), the stub,
# the packer or one of DEPENDS changes; list the targets that fill <dir> at build time in DEPENDS.
set(QUILLMAR_HOST_PACKER "${PROJECT_SOURCE_DIR}/build/host/tools/quillmar-pack" CACHE FILEPATH
    "Packer that runs on the build machine, used by cross builds")

function(quillmar_add_bootstrap)
  cmake_parse_arguments(ARG "REQUIRE_ADMIN" "TARGET;RUNTIME_DIR;OUTPUT_NAME;STUB" "DEPENDS" ${ARGN})
  foreach(required TARGET RUNTIME_DIR OUTPUT_NAME)
    if(NOT ARG_${required})
      message(FATAL_ERROR "quillmar_add_bootstrap: ${required} is required")
    endif()
  endforeach()

  if(ARG_STUB)
    set(stub ${ARG_STUB})
    set(stub_dependency ${ARG_STUB})
  elseif(TARGET quillmar-bootstrap AND WIN32)
    set(stub $<TARGET_FILE:quillmar-bootstrap>)
    set(stub_dependency quillmar-bootstrap)
  else()
    message(FATAL_ERROR "quillmar_add_bootstrap: no stub; give STUB <quillmar-bootstrap.exe> (it is built by the windows preset)")
  endif()

  if(NOT CMAKE_CROSSCOMPILING)
    set(packer $<TARGET_FILE:quillmar-pack>)
    set(packer_dependency quillmar-pack)
  elseif(EXISTS "${QUILLMAR_HOST_PACKER}")
    set(packer "${QUILLMAR_HOST_PACKER}")
    set(packer_dependency "${QUILLMAR_HOST_PACKER}")
  else()
    # Under Wine, in a prefix of its own that is taken down again after packing.
    set(pack_wine_dir ${CMAKE_BINARY_DIR}/wine-pack)
    set(packer ${PROJECT_SOURCE_DIR}/tests/wine/wine-run ${pack_wine_dir} $<TARGET_FILE:quillmar-pack>)
    set(packer_dependency quillmar-pack)
    set(after_packing COMMAND ${PROJECT_SOURCE_DIR}/tests/wine/wine-prefix teardown ${pack_wine_dir})
  endif()

  set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT_NAME})
  if(NOT DEFINED after_packing)
    set(after_packing)
  endif()
  set(options)
  if(ARG_REQUIRE_ADMIN)
    list(APPEND options --require-admin)
  endif()
  file(GLOB_RECURSE runtime_files CONFIGURE_DEPENDS ${ARG_RUNTIME_DIR}/*)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${packer} ${ARG_RUNTIME_DIR} -o ${output} --stub ${stub} ${options}
    ${after_packing}
    DEPENDS ${packer_dependency} ${stub_dependency} ${runtime_files} ${ARG_DEPENDS}
    COMMENT "Packing ${ARG_RUNTIME_DIR} into ${ARG_OUTPUT_NAME}"
    VERBATIM)
  add_custom_target(${ARG_TARGET} ALL DEPENDS ${output})
endfunction()
