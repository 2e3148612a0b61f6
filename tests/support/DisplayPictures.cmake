# A stand-in set of the display pictures for the tests that make a window,
# while the black skin brings none of its own: plain shapes of the skins'
# sizes, each told apart from the others by its colour and place, so that a
# test can tell which one was loaded where. The sources are written at
# configure time and rendered like a skin's.
set(_dir ${CMAKE_CURRENT_BINARY_DIR}/test_display)
file(MAKE_DIRECTORY ${_dir})
set(_entries "")
set(_outputs)

# One picture: NAME WIDTH HEIGHT FLAGS BODY, FLAGS "-" for none.
function(_test_picture name width height flags body)
  file(WRITE ${_dir}/${name}.svg
       "<svg xmlns='http://www.w3.org/2000/svg' width='${width}' height='${height}' "
       "viewBox='0 0 ${width} ${height}'>${body}</svg>\n")
  set(out ${_dir}/${name}.png)
  if(flags STREQUAL "-")
    set(flags)
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND skinrender ${flags} ${width} ${height} ${_dir}/${name}.svg ${out}
    DEPENDS skinrender ${_dir}/${name}.svg
    VERBATIM)
  set(_outputs ${_outputs} ${out} PARENT_SCOPE)
  set(_entries "${_entries}    <file alias=\"${name}\">${out}</file>\n" PARENT_SCOPE)
endfunction()

# The backgrounds: opaque, one colour each.
foreach(entry "BLIND;#143c78" "BLIND_BLACK;#0a0a0a" "BLIND_GREEN;#146e28" "BLIND_OLIVE;#6e6e1e"
              "BLIND_WOOD;#785028")
  list(GET entry 0 name)
  list(GET entry 1 colour)
  _test_picture(${name} 403 297 --rgb "<rect width='403' height='297' fill='${colour}'/>")
endforeach()
# The dimming layer: half-transparent black over the whole display.
_test_picture(OFF 403 297 - "<rect width='403' height='297' fill='#000000' fill-opacity='0.5'/>")
# The overlays: transparent but for a square of their own at a place of their own.
set(_x 4)
foreach(name NOVARS PRESENCE BIOOFFSET FANCOOL FANHEAT FANOFF FANMAX VALVEOPEN VALVECLOSE)
  _test_picture(${name} 388 278 - "<rect x='${_x}' y='4' width='8' height='8' fill='#ffffff'/>")
  math(EXPR _x "${_x} + 12")
endforeach()
foreach(entry "LIGHT;36;37;#ffd700" "LIGHTOFF;36;37;#404040" "MARK;20;20;#ff8000"
              "FILL;20;20;#00c0ff")
  list(GET entry 0 name)
  list(GET entry 1 w)
  list(GET entry 2 h)
  list(GET entry 3 colour)
  _test_picture(${name} ${w} ${h} - "<rect x='2' y='2' width='12' height='12' fill='${colour}'/>")
endforeach()

# The resource list is written here: given to Qt as an alias, a name such as
# OFF would be read as a false condition and lost.
set(_qrc ${_dir}.qrc)
file(CONFIGURE OUTPUT ${_qrc}
  CONTENT "<RCC>\n  <qresource prefix=\"/\">\n${_entries}  </qresource>\n</RCC>\n")
add_custom_target(test_display_sources DEPENDS ${_outputs})
qt_add_resources(_rcc_sources ${_qrc})
add_library(test_display_pictures OBJECT ${_rcc_sources})
add_dependencies(test_display_pictures test_display_sources)
