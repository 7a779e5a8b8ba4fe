# UDP request/reply round trips per second between two CSocketDriver objects, against
# a raw non-blocking POSIX pair driven by poll() and against QUdpSocket.
if(TARGET nivalis_socketcontrol)
    # Its own main(): it takes a fixed count of round trips (--round_trips=N).
    add_executable(bench_sockets_udp ${CMAKE_CURRENT_LIST_DIR}/sockets_udp.cpp)
    target_link_libraries(bench_sockets_udp PRIVATE nivalis_socketcontrol Qt6::Network benchmark::benchmark)
    set_target_properties(bench_sockets_udp PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
