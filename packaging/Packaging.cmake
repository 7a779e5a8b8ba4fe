# Debian packages, built with `cpack -G DEB` in the build folder:
#   nivalis  the savers, letterfall and the files the screen-saver hosts read
#   temperd  the reading server and its systemd unit (no Qt)
# The dependencies come from dpkg-shlibdeps, so they are the libraries the programs
# really link, whatever Qt the build found.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Nivalis developers")
set(NIVALIS_PACKAGE_MAINTAINER "Nivalis developers <nivalis@example.org>" CACHE STRING
    "Maintainer field and changelog signature of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${NIVALIS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NIVALIS_PACKAGE_MAINTAINER}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(CMAKE_CROSSCOMPILING)
    # dpkg-shlibdeps cannot map a cross build's libraries to the target's packages: they
    # belong to Debian's cross toolchain packages (libc6-arm64-cross, ...). Name the C and
    # C++ runtime the server links, at the versions the cross toolchain's own shlibs files
    # give (Debian 12's glibc and gcc, as on Raspberry Pi OS 12).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(cross_libc_shlibs "/var/lib/dpkg/info/libc6-${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}-cross.shlibs")
    if(NOT EXISTS "${cross_libc_shlibs}")
        message(FATAL_ERROR "No ${cross_libc_shlibs}: the package's dependencies cannot be named")
    endif()
    file(STRINGS "${cross_libc_shlibs}" libc_line REGEX "^libc 6 ")
    string(REGEX MATCH "[(][^)]*[)]" libc_version "${libc_line}")
    string(REGEX MATCH "^[0-9]+" cxx_major "${CMAKE_CXX_COMPILER_VERSION}")
    # libmosquitto1: temperd's MQTT client, from Debian's arm64 packages (2.0 for the
    # system CA store option); libsqlite3-0: its history; libcpp-httplib0.11: its status
    # page (the library's soname carries its minor version, as its ABI changes with it).
    set(CPACK_DEBIAN_TEMPERD_PACKAGE_DEPENDS
        "libc6 ${libc_version}, libgcc-s1 (>= 3.0), libstdc++6 (>= ${cxx_major}), libmosquitto1 (>= 2.0), libsqlite3-0 (>= 3.7.0), libcpp-httplib0.11")
else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debug information stays in the build tree; the packages carry stripped programs.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_NIVALIS_PACKAGE_NAME nivalis)
set(CPACK_DEBIAN_NIVALIS_PACKAGE_SECTION x11)
# The saver runs on Qt's Wayland platform on a Wayland desktop; the shared-library
# dependencies do not name Qt's platform plugins.
set(CPACK_DEBIAN_NIVALIS_PACKAGE_DEPENDS "qt6-wayland")
set(CPACK_DEBIAN_NIVALIS_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_DEBIAN_NIVALIS_PACKAGE_SUGGESTS "mate-screensaver | xscreensaver, temperd")
set(CPACK_DEBIAN_NIVALIS_DESCRIPTION
"screen saver showing the outdoor temperature from a reading server
Nivalis polls a reading server on your network over UDP port 25002 and shows
the outdoor temperature as a large figure that jumps to a new place every ten
seconds; when the reading gets old, its age is shown for a moment instead.
.
It runs under xscreensaver and mate-screensaver, or full screen by itself;
nivalis-idle starts it when the user of a Wayland or X11 session is idle.
nivalis and nivalisx are the same saver on two socket layers; letterfall
installs two bold display fonts for the current user.")

set(CPACK_DEBIAN_TEMPERD_PACKAGE_NAME temperd)
set(CPACK_DEBIAN_TEMPERD_PACKAGE_SECTION net)
set(CPACK_DEBIAN_TEMPERD_DESCRIPTION
"reading server for the Nivalis temperature screen saver
temperd reads an outdoor thermometer (a DS18B20 on 1-Wire, a hwmon or value
file, rtl_433 JSON lines or a command) and answers the Nivalis savers' UDP
requests on port 25002 with the latest reading.
.
The systemd unit runs it as a throw-away user with no privileges. It stays
down until a source is set in /etc/default/temperd.")

# Only the packages whose programs this build makes (the server alone on a small board).
set(nivalis_packages)
set(CPACK_COMPONENTS_ALL)
if(TARGET nivalis AND TARGET letterfall)
    list(APPEND nivalis_packages nivalis)
    list(APPEND CPACK_COMPONENTS_ALL saver fonts)
endif()
if(TARGET temperd)
    list(APPEND nivalis_packages temperd)
    list(APPEND CPACK_COMPONENTS_ALL server)
endif()

# Each package carries its copyright and changelog where Debian expects them.
foreach(package ${nivalis_packages})
    set(component saver)
    if(package STREQUAL temperd)
        set(component server)
    endif()
    set(changelog_dir "${CMAKE_BINARY_DIR}/packaging/${package}")
    configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in" "${changelog_dir}/changelog" @ONLY)
    # -n: no name or time stamp in the archive, so the package builds the same twice.
    execute_process(COMMAND gzip -9nf "${changelog_dir}/changelog" RESULT_VARIABLE gzip_status)
    if(NOT gzip_status EQUAL 0)
        message(FATAL_ERROR "gzip could not compress the ${package} changelog")
    endif()
    install(FILES "${changelog_dir}/changelog.gz" "${CMAKE_CURRENT_LIST_DIR}/debian/${package}/copyright"
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

if(NIVALIS_TESTS AND NOT CMAKE_CROSSCOMPILING)
    add_test(NAME packaging.man_pages
             COMMAND ${NIVALIS_NETNS_RUN} sh ${CMAKE_CURRENT_LIST_DIR}/tests/man_pages_check.sh
                     ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR})
endif()

include(CPack)
cpack_add_component_group(nivalis)
cpack_add_component_group(temperd)
cpack_add_component(saver GROUP nivalis)
cpack_add_component(fonts GROUP nivalis)
cpack_add_component(server GROUP temperd)
