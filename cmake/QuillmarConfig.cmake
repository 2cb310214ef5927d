# The installed publisher's toolkit: find_package(Quillmar CONFIG REQUIRED) gives
# quillmar_add_bootstrap (QuillmarBootstrap.cmake) with the packer and the stub of this prefix:
#   Quillmar::quillmar-pack        bin/quillmar-pack, the packer for the build machine
#   Quillmar::quillmar-bootstrap   share/quillmar/quillmar-bootstrap.exe, the stub
# Everything is found relative to this file, so the prefix can be moved.
get_filename_component(_quillmar_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(CMAKE_HOST_WIN32)
  set(_quillmar_packer "${_quillmar_prefix}/bin/quillmar-pack.exe")
else()
  set(_quillmar_packer "${_quillmar_prefix}/bin/quillmar-pack")
endif()
set(_quillmar_stub "${_quillmar_prefix}/share/quillmar/quillmar-bootstrap.exe")

if(NOT EXISTS "${_quillmar_packer}")
  set(Quillmar_FOUND FALSE)
  set(Quillmar_NOT_FOUND_MESSAGE "no packer for this build machine at ${_quillmar_packer}; install the release build "
                                 "of the tools into ${_quillmar_prefix} (cmake --install build/release --prefix ...)")
  return()
endif()
if(NOT EXISTS "${_quillmar_stub}")
  set(Quillmar_FOUND FALSE)
  set(Quillmar_NOT_FOUND_MESSAGE "no stub at ${_quillmar_stub}; install the Windows build into the same prefix "
                                 "(cmake --install build/windows --prefix ...)")
  return()
endif()

if(NOT TARGET Quillmar::quillmar-pack)
  add_executable(Quillmar::quillmar-pack IMPORTED GLOBAL)
  set_target_properties(Quillmar::quillmar-pack PROPERTIES IMPORTED_LOCATION "${_quillmar_packer}")
endif()
if(NOT TARGET Quillmar::quillmar-bootstrap)
  add_executable(Quillmar::quillmar-bootstrap IMPORTED GLOBAL)
  set_target_properties(Quillmar::quillmar-bootstrap PROPERTIES IMPORTED_LOCATION "${_quillmar_stub}")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/QuillmarBootstrap.cmake")
unset(_quillmar_prefix)
unset(_quillmar_packer)
unset(_quillmar_stub)
