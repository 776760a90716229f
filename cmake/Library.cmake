# libzvimage.so, and the resource file that lies beside it.

# Exports from a shared library only what a linker version script lists.
function(zv_limit_exports target script)
    target_link_options(${target} PRIVATE LINKER:--version-script=${script})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

add_library(zvimage_library SHARED frame/registration.cpp)
set_target_properties(zvimage_library PROPERTIES OUTPUT_NAME zvimage)
target_link_libraries(zvimage_library PRIVATE zv_frame zarvenite)
zv_limit_exports(zvimage_library ${PROJECT_SOURCE_DIR}/frame/exports.map)

# Adds the given sources of the calling folder to the library.
function(zv_component_sources)
    target_sources(zvimage_library PRIVATE ${ARGN})
endfunction()

# Every folder with a resources.toml holds components: builds them all and joins their resources.
function(zv_add_component_folders)
    file(GLOB resources CONFIGURE_DEPENDS */resources.toml frame/*/resources.toml formats/*/resources.toml)
    foreach(resource IN LISTS resources)
        cmake_path(GET resource PARENT_PATH folder)
        add_subdirectory(${folder})
    endforeach()

    set(joined ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/libzvimage.toml)
    add_custom_command(OUTPUT ${joined} DEPENDS ${resources}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}
        COMMAND ${CMAKE_COMMAND} -E cat ${resources} > ${joined}
        COMMENT "Joining the resource file")
    add_custom_target(zvimage_resources DEPENDS ${joined})
    add_dependencies(zvimage_library zvimage_resources)
endfunction()
