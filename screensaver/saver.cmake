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
    )
    target_compile_definitions(saver_logic_tests PRIVATE NIVALIS_SERVER_HOST="${NIVALIS_SERVER_HOST}")
    target_link_libraries(saver_logic_tests PRIVATE nivalis_saverlogic GTest::gtest GTest::gtest_main)
    gtest_discover_tests(saver_logic_tests DISCOVERY_MODE PRE_TEST)
endif()
