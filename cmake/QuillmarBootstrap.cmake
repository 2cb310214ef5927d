# quillmar_add_bootstrap(TARGET <name> RUNTIME_DIR <dir> OUTPUT_NAME <file.exe>
#                        [STUB <stub.exe>] [REQUIRE_ADMIN | AS_INVOKER] [ICON <file.ico>]
#                        [VERSION_INFO <KEY=VALUE>...] [DEPENDS <targets or files...>])
#
# Packs the runtime directory <dir> (with QuillmarInstaller.exe at its root) into a copy of the
# bootstrap stub at build time, giving ${CMAKE_CURRENT_BINARY_DIR}/<file.exe>; the target <name>
# builds it. REQUIRE_ADMIN and AS_INVOKER override the execution level that the packer takes
# from the installer's own manifest; ICON and VERSION_INFO brand the setup (quillmar-pack --help).
#
# Where the stub and the packer come from, first match wins:
#   - STUB, when given;
#   - this project's own targets when it is built here (quillmar-bootstrap in a Windows build,
#     quillmar-pack in a native build);
#   - an installed toolkit found with find_package(Quillmar CONFIG): its quillmar-pack and
#     share/quillmar/quillmar-bootstrap.exe;
#   - in a cross build of this project: the build machine's packer QUILLMAR_HOST_PACKER, or else
#     the cross-built packer under Wine (only where this project's Wine scripts are at hand).
# The exe is packed again whenever a file under <dir> (as found at configure time), the stub,
# the packer or one of DEPENDS changes; list the targets that fill <dir> at build time in DEPENDS.
include_guard(GLOBAL)

set(QUILLMAR_HOST_PACKER "" CACHE FILEPATH
    "quillmar-pack built for the build machine, used when this project is cross-built for Windows")

function(quillmar_add_bootstrap)
  cmake_parse_arguments(ARG "REQUIRE_ADMIN;AS_INVOKER" "TARGET;RUNTIME_DIR;OUTPUT_NAME;STUB;ICON" "VERSION_INFO;DEPENDS" ${ARGN})
  foreach(required TARGET RUNTIME_DIR OUTPUT_NAME)
    if(NOT ARG_${required})
      message(FATAL_ERROR "quillmar_add_bootstrap: ${required} is required")
    endif()
  endforeach()
  if(ARG_REQUIRE_ADMIN AND ARG_AS_INVOKER)
    message(FATAL_ERROR "quillmar_add_bootstrap: REQUIRE_ADMIN and AS_INVOKER exclude each other")
  endif()

  if(ARG_STUB)
    set(stub ${ARG_STUB})
    set(stub_dependency ${ARG_STUB})
  elseif(TARGET quillmar-bootstrap AND WIN32)
    set(stub $<TARGET_FILE:quillmar-bootstrap>)
    set(stub_dependency quillmar-bootstrap)
  elseif(TARGET Quillmar::quillmar-bootstrap)
    set(stub $<TARGET_FILE:Quillmar::quillmar-bootstrap>)
    set(stub_dependency $<TARGET_FILE:Quillmar::quillmar-bootstrap>)
  else()
    message(FATAL_ERROR "quillmar_add_bootstrap: no stub; install the toolkit and use find_package(Quillmar CONFIG), "
                        "or give STUB <quillmar-bootstrap.exe> (the Windows build makes it)")
  endif()

  set(after_packing)
  if(TARGET quillmar-pack AND NOT CMAKE_CROSSCOMPILING)
    set(packer $<TARGET_FILE:quillmar-pack>)
    set(packer_dependency quillmar-pack)
  elseif(TARGET Quillmar::quillmar-pack)
    set(packer $<TARGET_FILE:Quillmar::quillmar-pack>)
    set(packer_dependency $<TARGET_FILE:Quillmar::quillmar-pack>)
  elseif(QUILLMAR_HOST_PACKER AND EXISTS "${QUILLMAR_HOST_PACKER}")
    set(packer "${QUILLMAR_HOST_PACKER}")
    set(packer_dependency "${QUILLMAR_HOST_PACKER}")
  elseif(TARGET quillmar-pack AND EXISTS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests/wine/wine-run")
    # Under Wine, in a prefix of its own that is taken down again after packing.
    set(wine_scripts "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests/wine")
    set(pack_wine_dir ${CMAKE_BINARY_DIR}/wine-pack)
    set(packer ${wine_scripts}/wine-run ${pack_wine_dir} $<TARGET_FILE:quillmar-pack>)
    set(packer_dependency quillmar-pack)
    set(after_packing COMMAND ${wine_scripts}/wine-prefix teardown ${pack_wine_dir})
  else()
    message(FATAL_ERROR "quillmar_add_bootstrap: no packer that runs on this machine; install the toolkit and use "
                        "find_package(Quillmar CONFIG), or set QUILLMAR_HOST_PACKER")
  endif()

  set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT_NAME})
  set(options)
  set(option_files)
  if(ARG_REQUIRE_ADMIN)
    list(APPEND options --require-admin)
  elseif(ARG_AS_INVOKER)
    list(APPEND options --as-invoker)
  endif()
  if(ARG_ICON)
    list(APPEND options --icon ${ARG_ICON})
    list(APPEND option_files ${ARG_ICON})
  endif()
  foreach(pair IN LISTS ARG_VERSION_INFO)
    list(APPEND options --version-info ${pair})
  endforeach()
  file(GLOB_RECURSE runtime_files CONFIGURE_DEPENDS ${ARG_RUNTIME_DIR}/*)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${packer} ${ARG_RUNTIME_DIR} -o ${output} --stub ${stub} ${options}
    ${after_packing}
    DEPENDS ${packer_dependency} ${stub_dependency} ${runtime_files} ${option_files} ${ARG_DEPENDS}
    COMMENT "Packing ${ARG_RUNTIME_DIR} into ${ARG_OUTPUT_NAME}"
    VERBATIM)
  add_custom_target(${ARG_TARGET} ALL DEPENDS ${output})
endfunction()
