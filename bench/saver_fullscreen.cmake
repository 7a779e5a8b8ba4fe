# The saver's minute of full-screen running against an empty full-screen Qt window.
if(TARGET nivalisx)
    find_package(X11 REQUIRED)
    add_executable(bench_saver_emptywindow ${CMAKE_CURRENT_LIST_DIR}/saver_emptywindow.cpp)
    target_link_libraries(bench_saver_emptywindow PRIVATE Qt6::Widgets)

    add_executable(bench_saver_fullscreen
        ${CMAKE_CURRENT_LIST_DIR}/saver_fullscreen.cpp
        ${CMAKE_SOURCE_DIR}/testsupport/FakeReadingServer.cpp
        ${CMAKE_SOURCE_DIR}/testsupport/Process.cpp
    )
    # The sources themselves, not nivalis_testsupport: the benchmark build has no tests.
    target_include_directories(bench_saver_fullscreen PRIVATE ${CMAKE_SOURCE_DIR}/testsupport)
    target_link_libraries(bench_saver_fullscreen PRIVATE nivalis_coreqt X11::X11 benchmark::benchmark)
    target_compile_definitions(bench_saver_fullscreen PRIVATE
        NIVALISX_PATH="$<TARGET_FILE:nivalisx>"
        SAVER_EMPTYWINDOW_PATH="$<TARGET_FILE:bench_saver_emptywindow>")
    add_dependencies(bench_saver_fullscreen nivalisx bench_saver_emptywindow)
    if(TARGET nivalis)
        target_compile_definitions(bench_saver_fullscreen PRIVATE NIVALIS_PATH="$<TARGET_FILE:nivalis>")
        add_dependencies(bench_saver_fullscreen nivalis)
    endif()
endif()
