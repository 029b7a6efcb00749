# The test configuration's page carries a small scheduled-monument set written from a fixture,
# so the proximity rules run against real cell files; a shipped build carries none.
# Where the data builder writes the test set itself (tools/data), it wins and this stands aside.
if(EXISTS "${CMAKE_SOURCE_DIR}/tools/data/src/monument_build.cpp")
  return()
endif()
get_filename_component(_corvane_config_dir "${CORVANE_CONFIG_FILE}" DIRECTORY)
if(_corvane_config_dir STREQUAL "${CMAKE_SOURCE_DIR}/tests/fixtures")
  find_program(CORVANE_NODE node REQUIRED)
  set(_monument_fixture "${CMAKE_SOURCE_DIR}/tests/fixtures/monuments/fixture.mjs")
  add_custom_command(
    OUTPUT "${CORVANE_PAGE_DIR}/monuments/index.json"
    COMMAND ${CORVANE_NODE} "${_monument_fixture}" "${CORVANE_PAGE_DIR}/monuments"
    DEPENDS "${_monument_fixture}"
    COMMENT "Writing the test monument set"
    VERBATIM)
  list(APPEND CORVANE_PAGE_GENERATED "${CORVANE_PAGE_DIR}/monuments/index.json")
endif()
