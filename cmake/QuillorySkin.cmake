# Rendering skin pictures at build time and compiling them into a target.
#
#   quillory_skin_pictures(<target> <resource-set-name>
#       PICTURE <alias> <source.svg> <width> <height> [RGB|BMP|PNG] [MATTE #RRGGBB]
#       ...)
#
# Each picture is rendered by tools/skinrender into the build tree and listed
# as the resource ":/<alias>" of <target>. PNG (the default) keeps the alpha
# channel; RGB is a PNG without alpha; BMP a 24-bit bitmap. Files that are
# not SVG are taken as they are.
#
# A second build of the same tree (the sanitizer build) need not render them
# again: with QUILLORY_SKINS_FROM set to the folder of a build that has
# rendered its skins, it takes that build's pictures, which are the same to
# the byte, and builds neither the renderer nor the region tool for them.
set(QUILLORY_SKINS_FROM "" CACHE PATH
    "Build folder of this tree whose rendered skin pictures this build takes instead of rendering them")
if(QUILLORY_SKINS_FROM)
  get_filename_component(QUILLORY_SKINS_BUILD ${QUILLORY_SKINS_FROM} ABSOLUTE BASE_DIR ${CMAKE_BINARY_DIR})
else()
  set(QUILLORY_SKINS_BUILD ${PROJECT_BINARY_DIR})
endif()

# Turns <out_var>, a rendered picture's path in this build, into the path it
# has in the build that renders it, and sets <render_var> to whether this
# build renders it.
function(quillory_skin_output out_var render_var)
  if(NOT QUILLORY_SKINS_FROM)
    set(${render_var} TRUE PARENT_SCOPE)
    return()
  endif()
  file(RELATIVE_PATH rel ${PROJECT_BINARY_DIR} ${${out_var}})
  set(out ${QUILLORY_SKINS_BUILD}/${rel})
  if(NOT EXISTS ${out})
    message(FATAL_ERROR "QUILLORY_SKINS_FROM: ${out} is missing; build the skins of ${QUILLORY_SKINS_BUILD} first")
  endif()
  set(${out_var} ${out} PARENT_SCOPE)
  set(${render_var} FALSE PARENT_SCOPE)
endfunction()

function(quillory_skin_pictures target set_name)
  set(qrc_files "")
  set(args ${ARGN})
  list(LENGTH args n)
  set(i 0)
  while(i LESS n)
    list(GET args ${i} word)
    if(NOT word STREQUAL "PICTURE")
      message(FATAL_ERROR "quillory_skin_pictures: expected PICTURE, got ${word}")
    endif()
    math(EXPR i "${i} + 1")
    list(GET args ${i} alias)
    math(EXPR i "${i} + 1")
    list(GET args ${i} source)
    math(EXPR i "${i} + 1")
    list(GET args ${i} width)
    math(EXPR i "${i} + 1")
    list(GET args ${i} height)
    math(EXPR i "${i} + 1")
    set(kind PNG)
    set(matte "")
    while(i LESS n)
      list(GET args ${i} word)
      if(word STREQUAL "RGB" OR word STREQUAL "BMP" OR word STREQUAL "PNG")
        set(kind ${word})
        math(EXPR i "${i} + 1")
      elseif(word STREQUAL "MATTE")
        math(EXPR i "${i} + 1")
        list(GET args ${i} matte)
        math(EXPR i "${i} + 1")
      else()
        break()
      endif()
    endwhile()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "quillory_skin_pictures: no source ${source}")
    endif()
    if(kind STREQUAL "BMP")
      set(ext bmp)
    else()
      set(ext png)
    endif()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${set_name}/${alias}.${ext})
    set(render TRUE)
    if(source MATCHES "\\.svg$")
      quillory_skin_output(out render)
    endif()
    set(flags)
    if(kind STREQUAL "RGB")
      list(APPEND flags --rgb)
    elseif(kind STREQUAL "BMP")
      list(APPEND flags --bmp)
    endif()
    if(matte)
      list(APPEND flags --matte ${matte})
    endif()
    if(NOT render)
      # Rendered by the build it is taken from.
    elseif(source MATCHES "\\.svg$")
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${set_name}
        COMMAND skinrender ${flags} ${width} ${height} ${source} ${out}
        DEPENDS skinrender ${source}
        COMMENT "Rendering ${set_name}/${alias}"
        VERBATIM)
    else()
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${out}
        DEPENDS ${source}
        VERBATIM)
    endif()
    string(APPEND qrc_files "    <file alias=\"${alias}\">${out}</file>\n")
  endwhile()
  # The resource list is written out here rather than given to Qt as files
  # with aliases: Qt reads an alias as a condition, so a picture named "OFF"
  # would lose its name.
  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${set_name}.qrc)
  file(CONFIGURE OUTPUT ${qrc}
    CONTENT "<RCC>\n  <qresource prefix=\"/\">\n${qrc_files}  </qresource>\n</RCC>\n")
  qt_add_resources(rcc_sources ${qrc})
  target_sources(${target} PRIVATE ${rcc_sources})
endfunction()
