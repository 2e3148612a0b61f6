# One static library per source folder, made of every source file in it, so
# that adding a module is adding its two files. Headers are included by
# folder ("platform/widgets/Forms.h"), so that the layer a header belongs to shows at
# every include; the root of the tree is on the include path.
#
# LIBS are linked PUBLIC, as the library's headers use them. QT names the Qt
# modules that only its sources use (QT Core Network); they are linked
# PRIVATE, so that a library built on this one that includes a Qt header
# fails to compile, and only a library with Qt runs the moc.
function(quillory_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;QT;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER sources EXCLUDE REGEX "/main[^/]*\\.cpp$")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if(ARG_QT)
    list(TRANSFORM ARG_QT PREPEND Qt6::)
    target_link_libraries(${name} PRIVATE ${ARG_QT})
  else()
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()
