# What `cmake --install` puts in place: the programs and tavix-sim, a
# desktop entry for each program, and each program's icon in the hicolor
# theme at the sizes its skin renders.
#
# Components: Programs (the executables and the desktop entries) and Icons.
# The icons are rendered into <build>/skins/<skin>_icon/ by the skins' build
# (the build of QUILLORY_SKINS_FROM where that is set);
# a missing one makes the install fail, never the configuration.
include(GNUInstallDirs)

if(TARGET tavix-sim)
  install(TARGETS tavix-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Programs)
endif()

# program, skin, skin's name, main window class; the window class is what
# the desktop matches a running window to its entry by (StartupWMClass).
set(quillory_programs
  "QuilloryBlack|black|Black|TfmMainBlack"
  "QuilloryWhite|white|White|TfmMainWhite"
  "QuillorySmall|compact|Compact|TfmMainSmall")
set(quillory_icon_sizes 16 32 48 256)

foreach(entry ${quillory_programs})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 QUILLORY_PROGRAM)
  list(GET fields 1 skin)
  list(GET fields 2 QUILLORY_SKIN_NAME)
  list(GET fields 3 QUILLORY_WINDOW_CLASS)
  if(NOT TARGET ${QUILLORY_PROGRAM})
    continue()
  endif()
  install(TARGETS ${QUILLORY_PROGRAM} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT Programs)
  set(desktop ${PROJECT_BINARY_DIR}/desktop/${QUILLORY_PROGRAM}.desktop)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/QuilloryProgram.desktop.in ${desktop} @ONLY)
  install(FILES ${desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT Programs)
  foreach(size ${quillory_icon_sizes})
    install(FILES ${QUILLORY_SKINS_BUILD}/skins/${skin}_icon/MAINICON_${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${QUILLORY_PROGRAM}.png
            COMPONENT Icons)
  endforeach()
endforeach()
