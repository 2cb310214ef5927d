# quillmar_add_bootstrap(TARGET <name> RUNTIME_DIR <dir> OUTPUT_NAME <file.exe>
#                        [STUB <stub.exe>] [REQUIRE_ADMIN | AS_INVOKER] [ICON <file.ico>]
#                        [VERSION_INFO <KEY=VALUE>...] [PACK_OPTIONS <packer options>...]
#                        [SIGN_COMMAND <command> <arguments>...] [DEPENDS <targets or files...>])
#
# Packs the runtime directory <dir> (with QuillmarInstaller.exe at its root; a relative <dir> is
# taken from the current source directory) into a copy of the
# bootstrap stub at build time, giving ${CMAKE_CURRENT_BINARY_DIR}/<file.exe>; the target <name>
# builds it. REQUIRE_ADMIN and AS_INVOKER override the execution level that the packer takes
# from the installer's own manifest; ICON and VERSION_INFO brand the setup (quillmar-pack --help);
# a VERSION_INFO value may hold ';' (quote the whole KEY=VALUE). PACK_OPTIONS go to the packer as
# they are (any option of quillmar-pack --help; files they name are not tracked: add them to
# DEPENDS).
#
# SIGN_COMMAND runs once the setup is packed. In its arguments @SETUP@ stands for the setup to
# sign in place (a copy of the packed one, which becomes the output once the command succeeds)
# and @UNSIGNED@ for the packed setup, for tools that write the signed file anew (-in @UNSIGNED@
# -out @SETUP@; @SETUP@ then does not exist beforehand). When signing fails, the output is
# not replaced, so the next build tries again.
#
# Where the stub and the packer come from, first match wins:
#   - STUB, when given;
#   - this project's own targets when it is built here (quillmar-bootstrap in a Windows build,
#     quillmar-pack in a native build);
#   - an installed toolkit found with find_package(Quillmar CONFIG): its quillmar-pack and
#     share/quillmar/quillmar-bootstrap.exe;
#   - in a cross build of this project: the build machine's packer QUILLMAR_HOST_PACKER, or else
#     the cross-built packer under Wine (only where this project's Wine scripts are at hand).
# The exe is packed again whenever a file or directory under <dir> is added, removed, renamed
# or changed (the packer writes a depfile of the tree it packed; with generators other than
# Ninja and Makefiles, the files found at configure time are the dependencies), and when the
# stub, the packer or one of DEPENDS changes; list the targets that fill <dir> at build time in
# DEPENDS.
include_guard(GLOBAL)

set(QUILLMAR_HOST_PACKER "" CACHE FILEPATH
    "quillmar-pack built for the build machine, used when this project is cross-built for Windows")

# The target <target>-tree, which lists <runtime_dir> into <stamp> at every build after the
# targets and custom command outputs of DEPENDS (ARGN), and which <target> waits for.
function(_quillmar_add_tree_listing target runtime_dir stamp shown_dir)
  set(files)
  set(targets)
  foreach(dependency IN LISTS ARGN)
    if(TARGET ${dependency})
      list(APPEND targets ${dependency})
    else()
      list(APPEND files ${dependency})
    endif()
  endforeach()
  add_custom_target(${target}-tree
    COMMAND ${CMAKE_COMMAND} -DTREE=${runtime_dir} -DSTAMP=${stamp} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/QuillmarTreeStamp.cmake
    DEPENDS ${files}
    COMMENT "Looking at ${shown_dir}"
    VERBATIM)
  if(targets)
    add_dependencies(${target}-tree ${targets})
  endif()
  add_dependencies(${target} ${target}-tree)
endfunction()

function(quillmar_add_bootstrap)
  # PARSE_ARGV keeps each argument whole, a VERSION_INFO value with ';' included.
  cmake_parse_arguments(PARSE_ARGV 0 ARG "REQUIRE_ADMIN;AS_INVOKER" "TARGET;RUNTIME_DIR;OUTPUT_NAME;STUB;ICON"
                        "VERSION_INFO;PACK_OPTIONS;SIGN_COMMAND;DEPENDS")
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
  set(packer_reads_host_paths TRUE)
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
    set(packer_reads_host_paths FALSE)  # its depfile would name Windows paths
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
  # Each value as one argument: a ';' inside it becomes $<SEMICOLON>, so the command keeps it whole.
  foreach(pair IN LISTS ARG_VERSION_INFO)
    string(REPLACE ";" "$<SEMICOLON>" pair "${pair}")
    list(APPEND options --version-info "${pair}")
  endforeach()
  foreach(option IN LISTS ARG_PACK_OPTIONS)
    string(REPLACE ";" "$<SEMICOLON>" option "${option}")
    list(APPEND options "${option}")
  endforeach()

  get_filename_component(runtime_dir "${ARG_RUNTIME_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(packed ${output})
  set(sign_steps)
  set(outputs ${output})
  if(ARG_SIGN_COMMAND)
    # Packed beside, signed on a copy, renamed into place only when signing succeeded.
    set(packed ${CMAKE_CURRENT_BINARY_DIR}/quillmar-unsigned/${ARG_OUTPUT_NAME})
    set(signing ${CMAKE_CURRENT_BINARY_DIR}/quillmar-signing/${ARG_OUTPUT_NAME})
    set(outputs ${packed} ${output})
    set(sign_command)
    foreach(argument IN LISTS ARG_SIGN_COMMAND)
      string(REPLACE "@SETUP@" "${signing}" argument "${argument}")
      string(REPLACE "@UNSIGNED@" "${packed}" argument "${argument}")
      string(REPLACE ";" "$<SEMICOLON>" argument "${argument}")
      list(APPEND sign_command "${argument}")
    endforeach()
    string(FIND "${ARG_SIGN_COMMAND}" "@UNSIGNED@" reads_unsigned)
    set(sign_steps
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/quillmar-signing
      COMMAND ${CMAKE_COMMAND} -E rm -f ${signing})
    if(reads_unsigned EQUAL -1)
      list(APPEND sign_steps COMMAND ${CMAKE_COMMAND} -E copy ${packed} ${signing})
    endif()
    list(APPEND sign_steps
      COMMAND ${sign_command}
      COMMAND ${CMAKE_COMMAND} -E rename ${signing} ${output})
  endif()

  # Ninja reads the packer's depfile, which names every file and directory of the tree it
  # packed. The Makefiles generator of CMake 3.25 merges a custom command's depfiles of all
  # earlier builds, so a removed file would repack for ever; there, and for other generators,
  # a listing of the tree taken at every build (QuillmarTreeStamp.cmake) is the dependency, and
  # it changes only when the tree does.
  set(depfile_arguments)
  set(depfile_option)
  set(tree_dependency)
  if(CMAKE_GENERATOR MATCHES "Ninja" AND packer_reads_host_paths)
    set(depfile ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${ARG_TARGET}.quillmar.d)
    set(depfile_arguments DEPFILE ${depfile})
    set(depfile_option --depfile ${depfile})
  else()
    # The listing exists from the start, so the packing rule can name it before the first build.
    set(tree_stamp ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${ARG_TARGET}.quillmar-tree.txt)
    if(NOT EXISTS ${tree_stamp})
      file(WRITE ${tree_stamp} "")
    endif()
    set(tree_dependency ${tree_stamp})
    # Made once the directory is read whole, when it is known which of DEPENDS are targets.
    set(deferred_arguments)
    foreach(argument IN ITEMS "${ARG_TARGET}" "${runtime_dir}" "${tree_stamp}" "${ARG_RUNTIME_DIR}" ${ARG_DEPENDS})
      string(APPEND deferred_arguments " [==[${argument}]==]")
    endforeach()
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _quillmar_add_tree_listing ${deferred_arguments})")
    set(ARG_DEPENDS)  # the listing target waits for them; the packing rule needs only the listing
  endif()
  get_filename_component(packed_dir ${packed} DIRECTORY)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packed_dir}
    COMMAND ${packer} ${runtime_dir} -o ${packed} --stub ${stub} ${options} ${depfile_option}
    ${after_packing}
    ${sign_steps}
    DEPENDS ${packer_dependency} ${stub_dependency} ${tree_dependency} ${option_files} ${ARG_DEPENDS}
    ${depfile_arguments}
    COMMENT "Packing ${ARG_RUNTIME_DIR} into ${ARG_OUTPUT_NAME}"
    VERBATIM)
  add_custom_target(${ARG_TARGET} ALL DEPENDS ${output})
endfunction()
