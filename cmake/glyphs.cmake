# Map glyphs: the three Noto Sans faces as SDF glyph ranges under <page>/vendor/fonts/.
# corvane_glyphs(<page-dir> <outputs-var>) adds the generating command and returns
# the generated files in <outputs-var>, for the page packer to depend on.
find_program(CORVANE_NODE node REQUIRED)
set(CORVANE_NOTO_DIR /usr/share/fonts/truetype/noto CACHE PATH "Folder holding NotoSans-{Regular,Italic,Bold}.ttf")

function(corvane_glyphs page_dir outputs_var)
  set(fonts_dir ${page_dir}/vendor/fonts)
  set(outputs ${fonts_dir}/LICENSE-NotoSans.txt)
  set(inputs ${CMAKE_SOURCE_DIR}/tools/glyphs/make-glyphs.js)
  foreach(face NotoSans-Regular NotoSans-Italic NotoSans-Bold)
    list(APPEND inputs ${CORVANE_NOTO_DIR}/${face}.ttf)
    foreach(range 0-255 256-511 512-767 7680-7935 8192-8447)
      list(APPEND outputs ${fonts_dir}/${face}/${range}.pbf)
    endforeach()
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CORVANE_NODE} ${CMAKE_SOURCE_DIR}/tools/glyphs/make-glyphs.js ${fonts_dir} ${CORVANE_NOTO_DIR}
    DEPENDS ${inputs}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Generating map glyph ranges"
    VERBATIM)
  set(${outputs_var} ${outputs} PARENT_SCOPE)
endfunction()
