# A stand-in set of the display pictures for the tests that make a window,
# under the names the window loads: plain shapes of the skins' sizes, each
# picture told apart from the others by its colour and place, so that a test
# can tell which one was loaded where. The sources are written at configure
# time and rendered like a skin's.
set(_pictures_dir ${CMAKE_CURRENT_BINARY_DIR}/test_display_sources)
file(MAKE_DIRECTORY ${_pictures_dir})

function(_test_picture name width height body)
  file(WRITE ${_pictures_dir}/${name}.svg
       "<svg xmlns='http://www.w3.org/2000/svg' width='${width}' height='${height}' "
       "viewBox='0 0 ${width} ${height}'>${body}</svg>\n")
endfunction()

set(_args)
# The backgrounds: opaque, one colour each.
foreach(entry "BLIND;#143c78" "BLIND_BLACK;#0a0a0a" "BLIND_GREEN;#146e28" "BLIND_OLIVE;#6e6e1e"
              "BLIND_WOOD;#785028")
  list(GET entry 0 name)
  list(GET entry 1 colour)
  _test_picture(${name} 403 297 "<rect width='403' height='297' fill='${colour}'/>")
  list(APPEND _args PICTURE ${name} ${_pictures_dir}/${name}.svg 403 297 RGB)
endforeach()
# The dimming layer: half-transparent black over the whole display.
_test_picture(OFF 403 297 "<rect width='403' height='297' fill='#000000' fill-opacity='0.5'/>")
list(APPEND _args PICTURE OFF ${_pictures_dir}/OFF.svg 403 297)
# The overlays: transparent but for a square of their own at a place of their own.
set(_x 4)
foreach(name NOVARS PRESENCE BIOOFFSET FANCOOL FANHEAT FANOFF FANMAX VALVEOPEN VALVECLOSE)
  _test_picture(${name} 388 278 "<rect x='${_x}' y='4' width='8' height='8' fill='#ffffff'/>")
  list(APPEND _args PICTURE ${name} ${_pictures_dir}/${name}.svg 388 278)
  math(EXPR _x "${_x} + 12")
endforeach()
foreach(entry "LIGHT;36;37;#ffd700" "LIGHTOFF;36;37;#404040" "MARK;20;20;#ff8000" "FILL;20;20;#00c0ff")
  list(GET entry 0 name)
  list(GET entry 1 w)
  list(GET entry 2 h)
  list(GET entry 3 colour)
  _test_picture(${name} ${w} ${h} "<rect x='2' y='2' width='12' height='12' fill='${colour}'/>")
  list(APPEND _args PICTURE ${name} ${_pictures_dir}/${name}.svg ${w} ${h})
endforeach()

add_library(test_display_pictures OBJECT)
quillory_skin_pictures(test_display_pictures test_display ${_args})
