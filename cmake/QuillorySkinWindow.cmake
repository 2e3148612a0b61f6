# A skin's window background and region, made from one shape description.
#
#   quillory_skin_window(<target> <resource-set-name>
#       SHAPE <shape.txt> ART <art.svg> WIDTH <w> HEIGHT <h>
#       BACKGROUND <alias> REGION <alias>)
#
# The art is rendered over the key colour by skinrender; tools/skinregion then
# turns the shape into the region block (resource ":/<REGION alias>") and cuts
# the art to the same shape, as the 24-bit bitmap ":/<BACKGROUND alias>".
include_guard(GLOBAL)

function(quillory_skin_window target set_name)
  cmake_parse_arguments(ARG "" "SHAPE;ART;WIDTH;HEIGHT;BACKGROUND;REGION" "" ${ARGN})
  foreach(word SHAPE ART WIDTH HEIGHT BACKGROUND REGION)
    if(NOT ARG_${word})
      message(FATAL_ERROR "quillory_skin_window: ${word} is missing")
    endif()
  endforeach()
  foreach(word SHAPE ART)
    if(NOT IS_ABSOLUTE ${ARG_${word}})
      set(ARG_${word} ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_${word}})
    endif()
  endforeach()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${set_name})
  set(art ${dir}/${ARG_BACKGROUND}.art.png)
  set(background ${dir}/${ARG_BACKGROUND}.bmp)
  set(region ${dir}/${ARG_REGION}.bin)
  quillory_skin_output(background render)
  quillory_skin_output(region render)
  if(render)
    add_custom_command(OUTPUT ${art}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND skinrender --rgb --matte "#B8B8B8" ${ARG_WIDTH} ${ARG_HEIGHT} ${ARG_ART} ${art}
      DEPENDS skinrender ${ARG_ART}
      COMMENT "Rendering ${set_name}/${ARG_BACKGROUND}"
      VERBATIM)
    add_custom_command(OUTPUT ${background} ${region}
      COMMAND skinregion ${ARG_SHAPE} ${region} ${art} ${background}
      DEPENDS skinregion ${ARG_SHAPE} ${art}
      COMMENT "Cutting ${set_name}/${ARG_BACKGROUND} to its region"
      VERBATIM)
  endif()
  set_source_files_properties(${background} PROPERTIES QT_RESOURCE_ALIAS ${ARG_BACKGROUND})
  set_source_files_properties(${region} PROPERTIES QT_RESOURCE_ALIAS ${ARG_REGION})
  if(render)
    set_source_files_properties(${background} ${region} PROPERTIES GENERATED TRUE)
  endif()
  qt_add_resources(${target} ${set_name} PREFIX "/" FILES ${background} ${region})
endfunction()

# The four state pictures of button faces and their mask, rendered from the
# SVGs <dir>/<face>_<state>.svg and <dir>/<mask>_mask.svg that
# tools/skinfaces.py writes: ":/<prefix>_<FACE>_<STATE>" (PNG with alpha)
# and ":/<prefix>_<MASK>_MASK" (24-bit bitmap on white).
#
#   quillory_skin_faces(<target> <resource-set-name> <prefix> <dir>
#       <width> <height> MASK <mask> FACES <face>...)
function(quillory_skin_faces target set_name prefix dir width height)
  cmake_parse_arguments(ARG "" "MASK" "FACES" ${ARGN})
  set(pictures)
  foreach(face ${ARG_FACES})
    foreach(state normal disabled hover pressed)
      string(TOUPPER "${prefix}_${face}_${state}" alias)
      list(APPEND pictures PICTURE ${alias} ${dir}/${face}_${state}.svg ${width} ${height} PNG)
    endforeach()
  endforeach()
  string(TOUPPER "${prefix}_${ARG_MASK}_MASK" alias)
  list(APPEND pictures
    PICTURE ${alias} ${dir}/${ARG_MASK}_mask.svg ${width} ${height} BMP MATTE "#FFFFFF")
  quillory_skin_pictures(${target} ${set_name} ${pictures})
endfunction()

# The program icon "MAINICON" at 16, 32, 48 and 256 pixels:
# ":/MAINICON_<size>", rendered into <build>/skins/<set>/MAINICON_<size>.png.
function(quillory_skin_icon target set_name source)
  set(pictures)
  foreach(size 16 32 48 256)
    list(APPEND pictures PICTURE MAINICON_${size} ${source} ${size} ${size} PNG)
  endforeach()
  quillory_skin_pictures(${target} ${set_name} ${pictures})
endfunction()
