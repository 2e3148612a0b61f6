# The compact window's skin: its layout, background and region, button faces
# and masks, and the program icon. Its small face and mask are the black
# program's, rendered from the black skin's sources.
include(${PROJECT_SOURCE_DIR}/cmake/QuillorySkinWindow.cmake)

set(compact_layout ${CMAKE_CURRENT_SOURCE_DIR}/compact/TFMMAINSMALL.layout)
set_source_files_properties(${compact_layout} PROPERTIES QT_RESOURCE_ALIAS TFMMAINSMALL)
qt_add_resources(skin_compact skin_compact_layout PREFIX "/" FILES ${compact_layout})

quillory_skin_window(skin_compact compact_window
  SHAPE compact/window.shape ART compact/background.svg WIDTH 350 HEIGHT 327
  BACKGROUND COMPACT_BACKGROUND REGION COMPACT_REGION)
quillory_skin_faces(skin_compact compact_large COMPACT compact/faces 70 50
  MASK large FACES large up down)
quillory_skin_faces(skin_compact compact_small BLACK black/faces 43 28
  MASK small FACES small)
quillory_skin_icon(skin_compact compact_icon compact/icon.svg)
