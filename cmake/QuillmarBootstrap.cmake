# quillmar_add_bootstrap(TARGET <name> RUNTIME_DIR <dir> OUTPUT_NAME <file.exe>
#                        [STUB <stub.exe>] [REQUIRE_ADMIN | AS_INVOKER] [ICON <file.ico>]
#                        [VERSION_INFO <KEY=VALUE>...] [PACK_OPTIONS <packer options>...]
#                        [SIGN_COMMAND <command> <arguments>...] [DEPENDS <targets or files...>])
#
# Packs the runtime directory <dir> (with QuillmarInstaller.exe at its root) into a copy of the
# bootstrap stub at build time, giving ${CMAKE_CURRENT_BINARY_DIR}/<file.exe>; the target <name>
# builds it. STUB names the stub to pack into (see below). REQUIRE_ADMIN and AS_INVOKER override
# the execution level that the packer takes from the installer's own manifest; ICON and
# VERSION_INFO brand the setup (quillmar-pack --help); a VERSION_INFO value may hold ';' (quote
# the whole KEY=VALUE). PACK_OPTIONS go to the packer as they are (any option of quillmar-pack
# --help). A relative <dir>, ICON or STUB is taken from the current source directory; the packer
# runs in the current binary directory, so a relative path in PACK_OPTIONS is taken from there.
# DEPENDS names the targets that fill <dir> at build time, and files; a relative file is taken
# from the current source directory, or else from the current binary directory.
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
#
# When it packs. The exe is packed again in the same build whenever what it is made of changed,
# and not otherwise. At every build the target <name>-tree runs, after every target and file
# of DEPENDS, and lists (QuillmarTreeStamp.cmake) what the setup is made of: the runtime tree
# (the names of its files, directories and links, and each file's content), the stub, the
# packer, the files that ICON and the PACK_OPTIONS --texts, --icon and --theme name, the files
# of DEPENDS, and the pack's arguments. The listing's file is rewritten only when the listing
# differs, and it is the packing rule's one dependency. A file counts by its content: written
# again with the same bytes (the packer stores no times), it packs nothing; a file of DEPENDS
# that is only touched packs nothing either.
# The listing is a step of its own that runs after DEPENDS, and its file a declared output of
# that step, because a build tool judges a rule's files before the targets of DEPENDS have run
# (Ninja when it starts, for files that no rule of its makes): Ninja looks at the listing again
# once its step has run, and the Makefiles build the target <name>-tree in a make of its own,
# which ends before the one that packs begins. Nothing in this is particular to a generator;
# the tests build with Ninja and with Unix Makefiles.
include_guard(GLOBAL)

set(QUILLMAR_HOST_PACKER "" CACHE FILEPATH
    "quillmar-pack built for the build machine, used when this project is cross-built for Windows")

# The files that the packer options in ARGN name for the packer to read, into <out_var>: the
# values of --texts (LANG=FILE: the part after the first '='), --icon and --theme, given as
# "--name VALUE" or "--name=VALUE". The values of the packer's other options are skipped, so
# "--silent-when --icon" names no file.
function(_quillmar_pack_option_files out_var)
  set(value_options -o --output --package-only --stub --version-info --threads --list --extract --verify
                    --silent-when --version-language --depfile)
  set(files)
  set(value_of "")
  foreach(option IN LISTS ARGN)
    if(value_of STREQUAL "skip")
      set(value_of "")
      continue()
    elseif(value_of)
      set(value "${option}")
    elseif(option MATCHES "^--(texts|icon|theme)=(.*)$")
      set(value_of "--${CMAKE_MATCH_1}")
      set(value "${CMAKE_MATCH_2}")
    elseif(option MATCHES "^--(texts|icon|theme)$")
      set(value_of "${option}")
      continue()
    else()
      if(option IN_LIST value_options)
        set(value_of "skip")
      endif()
      continue()
    endif()
    if(value_of STREQUAL "--texts")
      string(FIND "${value}" "=" split)
      if(split EQUAL -1)
        set(value "")  # not LANG=FILE: the packer refuses it
      else()
        math(EXPR split "${split} + 1")
        string(SUBSTRING "${value}" ${split} -1 value)
      endif()
    endif()
    if(NOT value STREQUAL "")
      list(APPEND files "${value}")
    endif()
    set(value_of "")
  endforeach()
  set(${out_var} "${files}" PARENT_SCOPE)
endfunction()

# <path> absolute, taken from the current source directory; a generator expression stays as it is.
function(_quillmar_absolute out_var path)
  if(NOT path MATCHES "^\\$<")
    get_filename_component(path "${path}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  set(${out_var} "${path}" PARENT_SCOPE)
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

  # <name>_dependency: a target of this project to build first; <name>_file: the file itself.
  set(stub_dependency)
  if(ARG_STUB)
    _quillmar_absolute(stub_file "${ARG_STUB}")
  elseif(TARGET quillmar-bootstrap AND WIN32)
    set(stub_file $<TARGET_FILE:quillmar-bootstrap>)
    set(stub_dependency quillmar-bootstrap)
  elseif(TARGET Quillmar::quillmar-bootstrap)
    set(stub_file $<TARGET_FILE:Quillmar::quillmar-bootstrap>)
  else()
    message(FATAL_ERROR "quillmar_add_bootstrap: no stub; install the toolkit and use find_package(Quillmar CONFIG), "
                        "or give STUB <quillmar-bootstrap.exe> (the Windows build makes it)")
  endif()

  set(after_packing)
  set(packer_dependency)
  if(TARGET quillmar-pack AND NOT CMAKE_CROSSCOMPILING)
    set(packer_file $<TARGET_FILE:quillmar-pack>)
    set(packer ${packer_file})
    set(packer_dependency quillmar-pack)
  elseif(TARGET Quillmar::quillmar-pack)
    set(packer_file $<TARGET_FILE:Quillmar::quillmar-pack>)
    set(packer ${packer_file})
  elseif(QUILLMAR_HOST_PACKER AND EXISTS "${QUILLMAR_HOST_PACKER}")
    set(packer_file "${QUILLMAR_HOST_PACKER}")
    set(packer ${packer_file})
  elseif(TARGET quillmar-pack AND EXISTS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests/wine/wine-run")
    # Under Wine, in a prefix of its own that is taken down again after packing.
    set(wine_scripts "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests/wine")
    set(pack_wine_dir ${CMAKE_BINARY_DIR}/wine-pack)
    set(packer_file $<TARGET_FILE:quillmar-pack>)
    set(packer ${wine_scripts}/wine-run ${pack_wine_dir} ${packer_file})
    set(packer_dependency quillmar-pack)
    set(after_packing COMMAND ${wine_scripts}/wine-prefix teardown ${pack_wine_dir})
  else()
    message(FATAL_ERROR "quillmar_add_bootstrap: no packer that runs on this machine; install the toolkit and use "
                        "find_package(Quillmar CONFIG), or set QUILLMAR_HOST_PACKER")
  endif()

  set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT_NAME})
  set(options)
  if(ARG_REQUIRE_ADMIN)
    list(APPEND options --require-admin)
  elseif(ARG_AS_INVOKER)
    list(APPEND options --as-invoker)
  endif()
  if(ARG_ICON)
    _quillmar_absolute(icon "${ARG_ICON}")
    list(APPEND options --icon ${icon})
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
  get_filename_component(packed_dir ${packed} DIRECTORY)
  set(pack_steps
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packed_dir}
    COMMAND ${packer} ${runtime_dir} -o ${packed} --stub ${stub_file} ${options}
    ${after_packing}
    ${sign_steps})

  # What the listing looks at besides the tree: the pack's own steps (written down here, so that
  # changed arguments pack again with any generator), the stub, the packer, the files the
  # options name, and the files of DEPENDS. A name in DEPENDS that could be a target's counts as
  # a file only when no such target exists, which is known once the whole project is read.
  set(command_record ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${ARG_TARGET}.quillmar-command.txt)
  string(JOIN "\n" command_text ${pack_steps})
  set(recorded "")
  if(EXISTS ${command_record})
    file(READ ${command_record} recorded)
  endif()
  if(NOT recorded STREQUAL "${command_text}\n")
    file(WRITE ${command_record} "${command_text}\n")
  endif()
  _quillmar_pack_option_files(option_files ${options})
  set(inputs ${command_record} ${stub_file} ${packer_file} ${option_files})
  foreach(dependency IN LISTS ARG_DEPENDS)
    if(dependency MATCHES "^\\$<")
      list(APPEND inputs "${dependency}")
      continue()
    endif()
    set(path "${dependency}")
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${CMAKE_CURRENT_SOURCE_DIR}/${dependency}")
      if(NOT EXISTS "${path}")
        set(path "${CMAKE_CURRENT_BINARY_DIR}/${dependency}")
      endif()
    endif()
    if(dependency MATCHES "^[A-Za-z0-9_.+:-]+$")
      list(APPEND inputs "$<$<NOT:$<TARGET_EXISTS:${dependency}>>:${path}>")
    else()
      list(APPEND inputs "${path}")
    endif()
  endforeach()

  # The listing exists from the start, so that Make finds the packing rule's one dependency
  # even when the packing target is built alone.
  set(tree_stamp ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${ARG_TARGET}.quillmar-tree.txt)
  if(NOT EXISTS ${tree_stamp})
    file(WRITE ${tree_stamp} "")
  endif()
  # Never made, so that the listing runs at every build.
  set(tree_check ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${ARG_TARGET}.quillmar-tree.check)
  set_source_files_properties(${tree_check} PROPERTIES SYMBOLIC TRUE)
  add_custom_command(
    OUTPUT ${tree_check}
    BYPRODUCTS ${tree_stamp}
    COMMAND ${CMAKE_COMMAND} -DTREE=${runtime_dir} -DSTAMP=${tree_stamp}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/QuillmarTreeStamp.cmake -- ${inputs}
    DEPENDS ${ARG_DEPENDS} ${stub_dependency} ${packer_dependency}
    COMMENT "Looking at ${ARG_RUNTIME_DIR}"
    VERBATIM)
  add_custom_target(${ARG_TARGET}-tree DEPENDS ${tree_check})

  add_custom_command(
    OUTPUT ${outputs}
    ${pack_steps}
    DEPENDS ${tree_stamp}
    COMMENT "Packing ${ARG_RUNTIME_DIR} into ${ARG_OUTPUT_NAME}"
    VERBATIM)
  add_custom_target(${ARG_TARGET} ALL DEPENDS ${output})
  add_dependencies(${ARG_TARGET} ${ARG_TARGET}-tree)
endfunction()
