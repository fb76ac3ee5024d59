# One static library per source area, its C++ and QML files taken from the area's folder.
#   tavrin_area(<target> [URI <qml uri>] [DEPS <targets...>])
# Every .cpp/.h of the folder is compiled; every .qml becomes part of the area's QML module. Each area is recorded
# (global properties TAVRIN_AREAS, TAVRIN_QML_PLUGINS and TAVRIN_QML_PLUGIN_CLASSES) so that the application links
# every area without a list of its own, and the tests can import the modules' plugins.
#
# A module's plugin is optional: the module's types register themselves from its library when it is first
# imported, so a program that links the library whole (the application) needs no plugin, and the engine does not
# search the program's static plugins for it. A program that links only the plugin still finds the module there.
function(tavrin_area target)
  cmake_parse_arguments(A "" "URI" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY TAVRIN_AREAS ${target})
  if(A_URI)
    file(GLOB qml_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.qml)
    file(GLOB resource_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/assets/*)
    string(REPLACE "." "/" uri_path ${A_URI})
    # The instrumented build loads its QML from source: compiling the screens ahead of time into C++ instruments
    # Qt's generated code, not ours, at the cost of a fifth of that build.
    set(cachegen)
    if(TAVRIN_SANITIZE)
      set(cachegen NO_CACHEGEN)
    endif()
    qt_add_qml_module(${target}
      ${cachegen}
      URI ${A_URI}
      VERSION 1.0
      OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${uri_path}
      QML_FILES ${qml_files}
      RESOURCES ${resource_files}
    )
    string(REPLACE "." "_" plugin_class ${A_URI})
    set_property(GLOBAL APPEND PROPERTY TAVRIN_QML_PLUGINS ${target}plugin)
    set_property(GLOBAL APPEND PROPERTY TAVRIN_QML_PLUGIN_CLASSES ${plugin_class}Plugin)
  endif()
endfunction()
