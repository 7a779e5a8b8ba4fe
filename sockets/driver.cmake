# The socket object and the Socket control on top of the socket library, with
# their tests. Included at the end of sockets/CMakeLists.txt.
add_library(nivalis_socketdriver STATIC
    ${CMAKE_CURRENT_LIST_DIR}/CSocketDriver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSocketDriverByteQueue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSocketDriverSendQueue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSocketDriverDatagram.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSocketDriverStream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataValue.cpp
)
target_include_directories(nivalis_socketdriver PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(nivalis_socketdriver PUBLIC nivalis_sockets)

file(GLOB nivalis_socketcontrol_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/control/*.cpp)
if(nivalis_socketcontrol_sources)
    add_library(nivalis_socketcontrol STATIC ${nivalis_socketcontrol_sources})
    target_include_directories(nivalis_socketcontrol PUBLIC ${CMAKE_CURRENT_LIST_DIR}/control)
    target_link_libraries(nivalis_socketcontrol PUBLIC nivalis_socketdriver Qt6::Widgets)
endif()

if(NIVALIS_TESTS)
    file(GLOB driver_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/driver_*.cpp)
    if(driver_tests)
        add_executable(sockets_driver_tests ${driver_tests})
        target_link_libraries(sockets_driver_tests PRIVATE nivalis_socketdriver GTest::gtest GTest::gtest_main)
        gtest_discover_tests(sockets_driver_tests DISCOVERY_TIMEOUT 30
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
        nivalis_discover_tests_in_user_locale(sockets_driver_tests TEST_FILTER "DataValue.*"
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
    file(GLOB control_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/control_*.cpp)
    if(control_tests AND TARGET nivalis_socketcontrol)
        add_executable(sockets_control_tests ${control_tests})
        target_link_libraries(sockets_control_tests PRIVATE nivalis_socketcontrol GTest::gtest GTest::gtest_main)
        gtest_discover_tests(sockets_control_tests DISCOVERY_TIMEOUT 30
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endif()
