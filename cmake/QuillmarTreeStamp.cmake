# cmake -DTREE=<dir> -DSTAMP=<file> -P QuillmarTreeStamp.cmake
#
# Lists the runtime tree <dir>: every directory, every file with its time and size, into
# <file>, which is rewritten only when the listing differs. quillmar_add_bootstrap packs again
# when <file> changes, for generators whose dependency files it cannot rely on.
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${TREE}" "${TREE}/*")
list(SORT entries)
set(text "${TREE}\n")
foreach(entry IN LISTS entries)
  set(path "${TREE}/${entry}")
  if(IS_SYMLINK "${path}")
    string(APPEND text "link ${entry}\n")
  elseif(IS_DIRECTORY "${path}")
    string(APPEND text "directory ${entry}\n")
  elseif(EXISTS "${path}")
    file(TIMESTAMP "${path}" time "%Y-%m-%dT%H:%M:%S" UTC)
    file(SIZE "${path}" size)
    string(APPEND text "file ${time} ${size} ${entry}\n")
  endif()
endforeach()
file(WRITE "${STAMP}.new" "${text}")
file(COPY_FILE "${STAMP}.new" "${STAMP}" ONLY_IF_DIFFERENT)
file(REMOVE "${STAMP}.new")
