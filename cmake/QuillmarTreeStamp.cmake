# cmake -DTREE=<dir> -DSTAMP=<file> -P QuillmarTreeStamp.cmake [-- <input>...]
#
# Writes into <file> everything a setup packed from the runtime tree <dir> is made of: every
# directory and link of the tree by name, every file by name, size and SHA-256, and each
# <input> (a file the packer or the build reads besides the tree) by its path and SHA-256, or
# as missing. <file> is rewritten only when that differs, so quillmar_add_bootstrap packs again
# exactly when it changes. The packer stores neither times nor modes, so a file written again
# with the same bytes changes nothing. Empty arguments are skipped.
#
# <file>.hashes keeps each file's size, time and hash from the last run, so that only files
# whose size or time changed are read again. A file whose time was less than two seconds
# before the run that hashed it is read again anyway: it may have been written again within
# the same tick of the file system's clock.
#
# A name that a CMake list cannot hold (one with ';', or with an unmatched '[' or ']') makes
# the listing unsure of the tree; <file> then changes at every run, so the setup is packed at
# every build rather than ever packed stale.
cmake_minimum_required(VERSION 3.25)

set(inputs)
set(after_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE ${last})
  if(after_separator AND NOT CMAKE_ARGV${index} STREQUAL "")
    list(APPEND inputs "${CMAKE_ARGV${index}}")
  elseif(CMAKE_ARGV${index} STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()

string(TIMESTAMP now "%s" UTC)
set(hashes_file "${STAMP}.hashes")
if(EXISTS "${hashes_file}")
  file(STRINGS "${hashes_file}" known_lines)
  foreach(line IN LISTS known_lines)
    if(line MATCHES "^([0-9]+) ([0-9]+)\\.([0-9]+) ([0-9]+) ([0-9a-f]+) (.+)$")
      # size, time (seconds.fraction), the run that hashed it (seconds), hash, path
      string(MD5 key "${CMAKE_MATCH_6}")
      set(known_${key} "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
      set(known_hash_${key} "${CMAKE_MATCH_5}")
      math(EXPR settled "${CMAKE_MATCH_2} + 2")
      if(settled GREATER CMAKE_MATCH_4)
        set(known_${key} "")  # written too close to the run that hashed it
      endif()
    endif()
  endforeach()
endif()

set(hashes "")
# The content of <path> as "SIZE HASH" in <out_var> (an empty file is never opened: a pipe or a
# device also shows size 0, and reading one could block), kept in <hashes> for the next run.
macro(_quillmar_content path out_var)
  file(SIZE "${path}" size)
  if(size EQUAL 0)
    set(${out_var} "0 -")
  else()
    file(TIMESTAMP "${path}" time "%s.%f" UTC)
    string(MD5 key "${path}")
    if(known_${key} STREQUAL "${size} ${time}")
      set(hash "${known_hash_${key}}")
    else()
      file(SHA256 "${path}" hash)
    endif()
    string(APPEND hashes "${size} ${time} ${now} ${hash} ${path}\n")
    set(${out_var} "${size} ${hash}")
  endif()
endmacro()

set(text "tree ${TREE}\n")
set(unsure FALSE)
if(IS_DIRECTORY "${TREE}")
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${TREE}" "${TREE}/*")
  list(SORT entries)
  foreach(entry IN LISTS entries)
    set(path "${TREE}/${entry}")
    if(IS_SYMLINK "${path}")
      file(READ_SYMLINK "${path}" target)
      string(APPEND text "link ${entry} -> ${target}\n")
    elseif(IS_DIRECTORY "${path}")
      string(APPEND text "directory ${entry}\n")
    elseif(EXISTS "${path}")
      _quillmar_content("${path}" content)
      string(APPEND text "file ${content} ${entry}\n")
    else()
      set(unsure TRUE)  # a name split at ';' or run together over brackets
    endif()
  endforeach()
else()
  string(APPEND text "missing\n")
endif()
foreach(input IN LISTS inputs)
  if(IS_DIRECTORY "${input}")
    string(APPEND text "input directory ${input}\n")
  elseif(EXISTS "${input}")
    _quillmar_content("${input}" content)
    string(APPEND text "input ${content} ${input}\n")
  else()
    string(APPEND text "input missing ${input}\n")
  endif()
endforeach()
if(unsure)
  string(TIMESTAMP moment "%Y-%m-%dT%H:%M:%S.%f" UTC)
  string(APPEND text "unsure ${moment}\n")
endif()

# <file> is rewritten only when its content differs, so its time says when the tree last changed.
function(_quillmar_write_if_changed file content)
  file(WRITE "${file}.new" "${content}")
  file(COPY_FILE "${file}.new" "${file}" ONLY_IF_DIFFERENT)
  file(REMOVE "${file}.new")
endfunction()
_quillmar_write_if_changed("${STAMP}" "${text}")
_quillmar_write_if_changed("${hashes_file}" "${hashes}")
