# The compact window's skin: its layout, under the name of its class in capitals.
set(compact_layout ${CMAKE_CURRENT_SOURCE_DIR}/compact/TFMMAINSMALL.layout)
set_source_files_properties(${compact_layout} PROPERTIES QT_RESOURCE_ALIAS TFMMAINSMALL)
qt_add_resources(skin_compact skin_compact_layout PREFIX "/" FILES ${compact_layout})
