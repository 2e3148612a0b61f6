# The white window's skin: its layout, cushion background and region, button
# faces and masks, and the program icon.
include(${PROJECT_SOURCE_DIR}/cmake/QuillorySkinWindow.cmake)

set(white_layout ${CMAKE_CURRENT_SOURCE_DIR}/white/TFMMAINWHITE.layout)
set_source_files_properties(${white_layout} PROPERTIES QT_RESOURCE_ALIAS TFMMAINWHITE)
qt_add_resources(skin_white skin_white_layout PREFIX "/" FILES ${white_layout})

quillory_skin_window(skin_white white_window
  SHAPE white/window.shape ART white/background.svg WIDTH 642 HEIGHT 470
  BACKGROUND WHITE_BACKGROUND REGION WHITE_REGION)
quillory_skin_faces(skin_white white_large WHITE white/faces 78 46
  MASK large FACES large up down)
quillory_skin_faces(skin_white white_small WHITE white/faces 34 26
  MASK small FACES small)
quillory_skin_icon(skin_white white_icon white/icon.svg)
