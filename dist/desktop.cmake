# The desktop integration: icons rendered from one SVG, the desktop entry and
# AppStream metadata, install rules and the Debian package (CPack).
# Included from the top-level CMakeLists.txt after the targets exist.

file(READ "${CORVANE_CONFIG_FILE}" _config_json)
string(JSON CORVANE_APP_ID GET "${_config_json}" product appId)
string(JSON CORVANE_PRODUCT_NAME GET "${_config_json}" product name)
string(JSON CORVANE_PUBLISHER GET "${_config_json}" product publisher)
set(CORVANE_VERSION "${PROJECT_VERSION}")

set(_dist "${CMAKE_CURRENT_LIST_DIR}")
set(_out "${CMAKE_BINARY_DIR}/desktop")
file(MAKE_DIRECTORY "${_out}")

# Icons: the sizes a Linux desktop asks for, plus 128 at double density (256 px).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(CORVANE_ICON_SVG "${_dist}/icons/app-icon.svg")
set(CORVANE_ICON_SIZES 32 48 64 128 256)
set(_icon_pngs "")
set(_icon_resources "")
foreach(_size IN LISTS CORVANE_ICON_SIZES)
  set(_png "${_out}/icons/${_size}x${_size}/apps/${CORVANE_APP_ID}.png")
  add_custom_command(
    OUTPUT "${_png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_out}/icons/${_size}x${_size}/apps"
    COMMAND "${RSVG_CONVERT}" --width ${_size} --height ${_size} --output "${_png}" "${CORVANE_ICON_SVG}"
    DEPENDS "${CORVANE_ICON_SVG}"
    COMMENT "Rendering the ${_size} px icon"
    VERBATIM)
  list(APPEND _icon_pngs "${_png}")
  string(APPEND _icon_resources
         "    <file alias=\"${_size}x${_size}/apps/${CORVANE_APP_ID}.png\">${_png}</file>\n")
endforeach()

# The window's icon is compiled in, so it shows before (and without) installing.
string(REPLACE "." "/" CORVANE_RESOURCE_PATH "/${CORVANE_APP_ID}")
set(CORVANE_ICON_RESOURCES "${_icon_resources}")
configure_file("${_dist}/linux/icons.gresource.xml.in" "${_out}/icons.gresource.xml" @ONLY)
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
add_custom_command(
  OUTPUT "${_out}/icons-resource.c"
  COMMAND "${GLIB_COMPILE_RESOURCES}" --target "${_out}/icons-resource.c" --generate-source
          --c-name corvane_icons --manual-register "${_out}/icons.gresource.xml"
  DEPENDS "${_out}/icons.gresource.xml" ${_icon_pngs}
  COMMENT "Compiling the window icon resource"
  VERBATIM)
target_sources(corvane-gtk PRIVATE "${_out}/icons-resource.c")

set(CORVANE_DESKTOP_FILE "${_out}/${CORVANE_APP_ID}.desktop")
set(CORVANE_METAINFO_FILE "${_out}/${CORVANE_APP_ID}.metainfo.xml")
configure_file("${_dist}/linux/desktop-entry.in" "${CORVANE_DESKTOP_FILE}" @ONLY)
configure_file("${_dist}/linux/metainfo.xml.in" "${CORVANE_METAINFO_FILE}" @ONLY)

# The copyright file: ours, then the licences of what the page embeds.
configure_file("${_dist}/linux/copyright.in" "${_out}/copyright-head.txt" @ONLY)
get_filename_component(_maplibre_root "${CORVANE_MAPLIBRE_DIR}" DIRECTORY)
set(_licence_files "${_maplibre_root}/LICENSE.txt")
set(_embedded "MapLibre GL JS (the map renderer)" "${_maplibre_root}/LICENSE.txt")
if(COMMAND corvane_glyphs)
  set(_noto_licence "${CORVANE_PAGE_DIR}/vendor/fonts/LICENSE-NotoSans.txt")
  list(APPEND _licence_files "${_noto_licence}")
  list(APPEND _embedded "Noto Sans (the map's labels, as glyph ranges)" "${_noto_licence}")
endif()
add_custom_command(
  OUTPUT "${_out}/copyright"
  COMMAND ${CMAKE_COMMAND} -DHEAD=${_out}/copyright-head.txt -DOUT=${_out}/copyright
          -P "${_dist}/linux/copyright.cmake" ${_embedded}
  DEPENDS "${_dist}/linux/copyright.cmake" "${_out}/copyright-head.txt" ${_licence_files}
  COMMENT "Writing the copyright file"
  VERBATIM)
add_custom_target(corvane-copyright ALL DEPENDS "${_out}/copyright")
add_dependencies(corvane-copyright corvane-page)  # which writes the glyphs' licence

# make install (PREFIX, DESTDIR) and the package.
include(GNUInstallDirs)
install(TARGETS corvane-maps RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${CORVANE_DESKTOP_FILE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CORVANE_METAINFO_FILE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${_out}/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/corvane-maps")
set(_hicolor "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
foreach(_size IN LISTS CORVANE_ICON_SIZES)
  install(FILES "${_out}/icons/${_size}x${_size}/apps/${CORVANE_APP_ID}.png"
          DESTINATION "${_hicolor}/${_size}x${_size}/apps")
endforeach()
install(FILES "${_out}/icons/256x256/apps/${CORVANE_APP_ID}.png" DESTINATION "${_hicolor}/128x128@2/apps")
install(FILES "${CORVANE_ICON_SVG}" DESTINATION "${_hicolor}/scalable/apps" RENAME "${CORVANE_APP_ID}.svg")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "corvane-maps")
set(CPACK_PACKAGE_VERSION "${CORVANE_VERSION}")
set(CPACK_PACKAGE_VENDOR "${CORVANE_PUBLISHER}")
set(CPACK_PACKAGE_CONTACT "${CORVANE_PUBLISHER} <support@corvane.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Map viewer for reading the ground surface with LiDAR relief")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # corvane-maps_1.0.5_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://corvane.app/")
# The runtime libraries the executable links (GTK 4, WebKitGTK 6.0, libsoup 3,
# Brotli and what they stand on), as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# GDAL is loaded only when England's 1 m model is first read, so dpkg-shlibdeps cannot see it:
# its package is named here, as the system that builds the package has it.
execute_process(COMMAND dpkg-query --search "*/${CORVANE_GDAL_SONAME}"
                OUTPUT_VARIABLE _gdal_owner ERROR_QUIET RESULT_VARIABLE _gdal_found)
if(_gdal_found EQUAL 0 AND _gdal_owner MATCHES "^([^:, ]+)")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
else()
  message(WARNING "No Debian package holds ${CORVANE_GDAL_SONAME}; the package will not name GDAL")
endif()
include(CPack)
