# TCP throughput over loopback between two Socket controls, against a plain
# non-blocking POSIX loop with the same chunk sizes and against QTcpSocket.
if(TARGET nivalis_socketcontrol)
    add_executable(bench_sockets_tcp ${CMAKE_CURRENT_LIST_DIR}/sockets_tcp.cpp
        ${CMAKE_CURRENT_LIST_DIR}/qt_benchmark_main.cpp)
    target_link_libraries(bench_sockets_tcp PRIVATE nivalis_socketcontrol Qt6::Network benchmark::benchmark)
    set_target_properties(bench_sockets_tcp PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
