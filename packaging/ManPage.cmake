# Manual pages from docs/man/, installed compressed as Debian wants them (gzip -9n: no
# name or time stamp inside, so a package builds the same twice).
include_guard(GLOBAL)

# nivalis_install_man_page(PAGE COMPONENT): PAGE is a file name in docs/man/ such as
# nivalis.6; it goes to share/man/manN/PAGE.gz with the programs of COMPONENT.
# COMPONENT may be empty for a program that belongs to no package.
function(nivalis_install_man_page page component)
    set(source "${PROJECT_SOURCE_DIR}/docs/man/${page}")
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "No manual page ${source}")
    endif()
    if(NOT page MATCHES "[.]([1-9])$")
        message(FATAL_ERROR "${page}: a manual page's name ends in its section number")
    endif()
    set(section "${CMAKE_MATCH_1}")
    set(staged "${CMAKE_BINARY_DIR}/man/man${section}/${page}")
    add_custom_command(
        OUTPUT "${staged}.gz"
        COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${staged}"
        COMMAND gzip -9nf "${staged}"
        DEPENDS "${source}"
        COMMENT "Compressing the manual page ${page}"
        VERBATIM)
    add_custom_target("man_${page}" ALL DEPENDS "${staged}.gz")
    set(component_args)
    if(component)
        set(component_args COMPONENT ${component})
    endif()
    install(FILES "${staged}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}" ${component_args})
endfunction()
