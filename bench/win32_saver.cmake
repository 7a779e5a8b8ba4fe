# The Windows savers' minute of full-screen running under Wine against an empty
# full-screen Win32 window; bench/win32-saver.sh builds and measures them.
add_executable(bench_win32_emptywindow WIN32 ${CMAKE_CURRENT_LIST_DIR}/win32_emptywindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Win32SaverLikeWindow.cpp)
target_compile_definitions(bench_win32_emptywindow PRIVATE UNICODE _UNICODE _WIN32_WINNT=0x0A00)
target_link_options(bench_win32_emptywindow PRIVATE -municode)
set_target_properties(bench_win32_emptywindow PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# What each of the saver's recurring events costs under Wine: the label moved, a reply,
# the refocus, the reading written.
add_executable(bench_win32_saver_events ${CMAKE_CURRENT_LIST_DIR}/win32_saver_events.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Win32SaverLikeWindow.cpp)
target_link_libraries(bench_win32_saver_events PRIVATE nivalis_saverwin)
set_target_properties(bench_win32_saver_events PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
