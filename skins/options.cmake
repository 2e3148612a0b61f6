# The options dialog's layout, one file that every program carries under the
# resource name "TFMOPTIONS": the dialog is the same, to the byte, in all of
# them.
set(options_layout ${CMAKE_CURRENT_LIST_DIR}/options/TFMOPTIONS.layout)
set_source_files_properties(${options_layout} PROPERTIES QT_RESOURCE_ALIAS TFMOPTIONS)

# Adds the layout to the resources of a skin's library.
function(quillory_options_layout target)
  qt_add_resources(${target} ${target}_options PREFIX "/" FILES ${options_layout})
endfunction()
