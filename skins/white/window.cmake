# The white window's skin: its layout, under the name of its class in capitals.
set(white_layout ${CMAKE_CURRENT_SOURCE_DIR}/white/TFMMAINWHITE.layout)
set_source_files_properties(${white_layout} PROPERTIES QT_RESOURCE_ALIAS TFMMAINWHITE)
qt_add_resources(skin_white skin_white_layout PREFIX "/" FILES ${white_layout})
