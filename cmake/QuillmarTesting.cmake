# quillmar_add_unit_test(NAME <name> SOURCES <files...> [LIBS <targets...>])
#
# One GoogleTest program per concern. On the host its cases are discovered and run natively
# (with sanitizers when QUILLMAR_SANITIZE is on); in the Windows build the same sources are
# cross-built and the program runs as one test under Wine, in the test run's own prefix.
function(quillmar_add_unit_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} quillmar_gtest_main)
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  if(WIN32)
    # Console subsystem: the test programs print to the terminal under Wine.
    target_link_options(${ARG_NAME} PRIVATE -mconsole)
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} --gtest_color=no)
    set_tests_properties(${ARG_NAME} PROPERTIES FIXTURES_REQUIRED wine_prefix LABELS wine)
  else()
    include(GoogleTest)
    # Parameterised cases are named by their suffix alone: a printed parameter would put its
    # object's bytes, different in every run, into the test's name.
    gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 NO_PRETTY_TYPES NO_PRETTY_VALUES)
  endif()
endfunction()
