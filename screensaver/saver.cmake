# The screen-saver programs nivalis and nivalisx: the tick and poll logic (plain C++ on
# QtCore, driven by a fake clock in the tests), the X11 platform layer and the thin window.

add_library(nivalis_saverlogic STATIC
    ${CMAKE_CURRENT_LIST_DIR}/SaverSocket.h
    ${CMAKE_CURRENT_LIST_DIR}/SaverTimer.h
    ${CMAKE_CURRENT_LIST_DIR}/SaverClock.h
    ${CMAKE_CURRENT_LIST_DIR}/SaverView.h
    ${CMAKE_CURRENT_LIST_DIR}/TemperatureDisplay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReadingExchange.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TickLoop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SaverEngine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InputExitRule.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreviewScale.cpp
)
target_include_directories(nivalis_saverlogic PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(nivalis_saverlogic PUBLIC nivalis_core Qt6::Core)

if(NIVALIS_TESTS)
    add_executable(saver_logic_tests
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_FakeClock.h
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_FakeClock.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_FakeView.h
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_FakeSocket.h
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_Harness.h
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_exchange_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_ticks_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_commandline_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/core_main.cpp
    )
    target_compile_definitions(saver_logic_tests PRIVATE NIVALIS_SERVER_HOST="${NIVALIS_SERVER_HOST}")
    target_link_libraries(saver_logic_tests PRIVATE nivalis_saverlogic GTest::gtest)
    gtest_discover_tests(saver_logic_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "saver.")
    nivalis_discover_tests_in_user_locale(saver_logic_tests TEST_PREFIX "saver.")
endif()

# The window, the X11 platform layer and the program frame shared by both programs.
find_package(X11 REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS DBus)
add_library(nivalis_saverwindow STATIC
    ${CMAKE_CURRENT_LIST_DIR}/platform/X11Connection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/ParentWindowWatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/ScreenSaverFlag.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/TerminationSignals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/RuntimeDir.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtSaverTimer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtSaverClock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmSS.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SaverProgram.cpp
)
target_link_libraries(nivalis_saverwindow PUBLIC nivalis_saverlogic Qt6::Widgets X11::X11 X11::Xss)
target_link_libraries(nivalis_saverwindow PRIVATE Qt6::DBus)

# The options library is configured after this folder; link it once everything is known.
# "/c" and the window's transparency need it, so a saver without it is not built.
function(nivalis_saver_link_options)
    if(NOT TARGET nivalis_options)
        message(FATAL_ERROR "The screen saver needs the settings dialog: add options to "
                            "NIVALIS_SUBSYSTEMS, or build the saver's core alone with "
                            "-DNIVALIS_SAVER_WINDOW=OFF")
    endif()
    target_link_libraries(nivalis_saverwindow PRIVATE nivalis_options)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL nivalis_saver_link_options)

add_executable(nivalisx
    ${CMAKE_CURRENT_LIST_DIR}/main_nivalisx.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UdpSaverSocket.cpp
)
target_link_libraries(nivalisx PRIVATE nivalis_saverwindow nivalis_machineaddress Qt6::Network)
set_target_properties(nivalisx PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

if(NIVALIS_TESTS)
    # The real programs under their own Xvfb, always inside a loopback-only namespace.
    add_executable(saver_e2e_tests
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_E2eSupport.h
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_E2eSupport.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_e2e_test.cpp
    )
    target_link_libraries(saver_e2e_tests PRIVATE nivalis_core X11::X11 GTest::gtest GTest::gtest_main)
    target_compile_definitions(saver_e2e_tests PRIVATE
        NIVALISX_PATH="$<TARGET_FILE:nivalisx>"
        SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    add_dependencies(saver_e2e_tests nivalisx)
    add_test(NAME saver_e2e COMMAND ${NIVALIS_NETNS_RUN} $<TARGET_FILE:saver_e2e_tests>)
    set_tests_properties(saver_e2e PROPERTIES TIMEOUT 240)
    add_test(NAME ru.saver_e2e COMMAND ${NIVALIS_NETNS_RUN} $<TARGET_FILE:saver_e2e_tests>)
    set_tests_properties(ru.saver_e2e PROPERTIES TIMEOUT 240)
    nivalis_test_in_user_locale(ru.saver_e2e)
endif()

# Both programs on a private copy of a home user's machine: a LAN address on the
# interface with the default route, a host name that maps to 127.0.1.1 and a name
# server of the test's own, all in namespaces that saver_lan_world.sh makes for it.
if(NIVALIS_TESTS)
    add_executable(saver_lan_tests
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_E2eSupport.h
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_E2eSupport.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_lan_test.cpp
    )
    target_link_libraries(saver_lan_tests PRIVATE nivalis_machineaddress Qt6::Core GTest::gtest GTest::gtest_main)
    target_compile_definitions(saver_lan_tests PRIVATE NIVALISX_PATH="$<TARGET_FILE:nivalisx>")
    add_dependencies(saver_lan_tests nivalisx)
    add_test(NAME saver_lan
             COMMAND ${NIVALIS_NETNS_RUN} sh ${CMAKE_CURRENT_LIST_DIR}/tests/saver_lan_world.sh
                     ${CMAKE_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:saver_lan_tests>)
    set_tests_properties(saver_lan PROPERTIES TIMEOUT 240)
endif()

if(NIVALIS_TESTS)
    add_executable(saver_window_tests
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_FakeSocket.h
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_window_test.cpp
    )
    target_link_libraries(saver_window_tests PRIVATE nivalis_saverwindow GTest::gtest)
    gtest_discover_tests(saver_window_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "saver."
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    nivalis_discover_tests_in_user_locale(saver_window_tests TEST_PREFIX "saver."
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()

# The system's own saver held off and given back, each test on its own Xvfb and bus.
if(NIVALIS_TESTS)
    add_executable(saver_platform_tests
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_E2eSupport.h
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_E2eSupport.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_platform_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/saver_runtimedir_test.cpp
    )
    set_target_properties(saver_platform_tests PROPERTIES AUTOMOC ON)
    target_link_libraries(saver_platform_tests PRIVATE nivalis_saverwindow Qt6::DBus GTest::gtest)
    gtest_discover_tests(saver_platform_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "saver.")
endif()

# nivalis runs on the project's own Socket control.
if(TARGET nivalis_socketcontrol)
    add_executable(nivalis
        ${CMAKE_CURRENT_LIST_DIR}/main_nivalis.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ControlSaverSocket.cpp
        ${CMAKE_CURRENT_LIST_DIR}/HostNameLookup.cpp
    )
    target_link_libraries(nivalis PRIVATE nivalis_saverwindow nivalis_socketcontrol)
    set_target_properties(nivalis PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    if(NIVALIS_TESTS)
        foreach(t saver_e2e_tests saver_lan_tests)
            target_compile_definitions(${t} PRIVATE NIVALIS_PATH="$<TARGET_FILE:nivalis>")
            add_dependencies(${t} nivalis)
        endforeach()
    endif()
else()
    message(STATUS "screensaver: the Socket control is not built here, so nivalis is not either")
endif()

# Installation: the programs, a copy of nivalis where xfce4- and mate-screensaver look
# for savers, their .desktop entry, xscreensaver's config and a menu entry for the
# settings.
install(TARGETS nivalisx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT saver)
if(TARGET nivalis)
    install(TARGETS nivalis RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT saver)
    install(TARGETS nivalis RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver COMPONENT saver)
    # The entry names the copy by its installed path, so it is written at install time,
    # when the prefix given to cmake --install is known.
    install(CODE "
        set(NIVALIS_HACK \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver/nivalis\")
        configure_file(\"${CMAKE_CURRENT_LIST_DIR}/install/nivalis.desktop.in\"
                       \"${CMAKE_CURRENT_BINARY_DIR}/nivalis.desktop\" @ONLY)
    " COMPONENT saver)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/nivalis.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers COMPONENT saver)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/install/nivalis-settings.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT saver)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/install/nivalis.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config COMPONENT saver)
    if(NIVALIS_TESTS)
        add_test(NAME saver_install
                 COMMAND ${NIVALIS_NETNS_RUN} sh ${CMAKE_CURRENT_LIST_DIR}/tests/saver_install_check.sh
                         ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR})
    endif()
endif()
