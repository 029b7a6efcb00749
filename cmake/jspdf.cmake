# The PDF writer of the finds log (jsPDF, its classic-script build) from node_modules,
# copied into the page; the page loads it the first time a PDF is made.
set(CORVANE_JSPDF_FILE "${CMAKE_SOURCE_DIR}/node_modules/jspdf/dist/jspdf.umd.min.js")
if(NOT EXISTS "${CORVANE_JSPDF_FILE}")
  message(FATAL_ERROR "node_modules/jspdf is missing: run 'npm ci' (or 'make deps') first")
endif()
add_custom_command(
  OUTPUT "${CORVANE_PAGE_DIR}/vendor/jspdf.umd.min.js"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CORVANE_JSPDF_FILE}" "${CORVANE_PAGE_DIR}/vendor/jspdf.umd.min.js"
  DEPENDS "${CORVANE_JSPDF_FILE}"
  COMMENT "Copying jspdf.umd.min.js into the page"
  VERBATIM)
list(APPEND CORVANE_PAGE_GENERATED "${CORVANE_PAGE_DIR}/vendor/jspdf.umd.min.js")
