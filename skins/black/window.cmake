# The black window's skin: its layout, background and region, button faces
# and masks, and the program icon.
include(${PROJECT_SOURCE_DIR}/cmake/QuillorySkinWindow.cmake)

set(black_layout ${CMAKE_CURRENT_SOURCE_DIR}/black/TFMMAINBLACK.layout)
set_source_files_properties(${black_layout} PROPERTIES QT_RESOURCE_ALIAS TFMMAINBLACK)
qt_add_resources(skin_black skin_black_layout PREFIX "/" FILES ${black_layout})

quillory_skin_window(skin_black black_window
  SHAPE black/window.shape ART black/background.svg WIDTH 642 HEIGHT 470
  BACKGROUND BLACK_BACKGROUND REGION BLACK_REGION)
quillory_skin_faces(skin_black black_large BLACK black/faces 100 50
  MASK large FACES large up down)
quillory_skin_faces(skin_black black_small BLACK black/faces 43 28
  MASK small FACES small)
quillory_skin_icon(skin_black black_icon black/icon.svg)
