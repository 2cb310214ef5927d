# Install rules: a prefix that a publisher's project finds with find_package(Quillmar CONFIG).
#   bin/quillmar-pack                       the packer (quillmar-pack.exe from the Windows build)
#   share/quillmar/quillmar-bootstrap.exe   the stub, from the Windows build
#   lib/cmake/Quillmar/                     QuillmarConfig.cmake, its version file, QuillmarBootstrap.cmake, QuillmarTreeStamp.cmake
# The packer for the build machine and the stub come from two builds, installed into one prefix:
#   cmake --install build/release --prefix PREFIX && cmake --install build/windows --prefix PREFIX
include(CMakePackageConfigHelpers)

if(TARGET quillmar-pack)
  install(TARGETS quillmar-pack RUNTIME DESTINATION bin)
endif()
if(WIN32 AND TARGET quillmar-bootstrap)
  install(TARGETS quillmar-bootstrap RUNTIME DESTINATION share/quillmar)
endif()

# The toolkit does not depend on the machine it was built on: the packer is found by the
# build machine's name for it, the stub is always the same Windows exe.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/QuillmarConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES
  ${CMAKE_CURRENT_LIST_DIR}/QuillmarConfig.cmake
  ${CMAKE_CURRENT_LIST_DIR}/QuillmarBootstrap.cmake
  ${CMAKE_CURRENT_LIST_DIR}/QuillmarTreeStamp.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/QuillmarConfigVersion.cmake
  DESTINATION lib/cmake/Quillmar)
