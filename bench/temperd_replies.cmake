# temperd: requests answered per second, against a bare UDP echo loop on the same
# loopback, the same client and the same datagram sizes.
if(TARGET temperd_core)
    add_executable(bench_temperd_replies ${CMAKE_CURRENT_LIST_DIR}/temperd_replies.cpp)
    target_link_libraries(bench_temperd_replies PRIVATE temperd_core benchmark::benchmark)
    set_target_properties(bench_temperd_replies PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()

# temperd, the real program, flooded from many sender addresses and with bad datagrams:
# replies per sender, memory, and the answers a polling saver still gets.
if(TARGET temperd)
    add_executable(bench_temperd_flood ${CMAKE_CURRENT_LIST_DIR}/temperd_flood.cpp)
    # The saver's request comes from the definition the savers and temperd share.
    target_link_libraries(bench_temperd_flood PRIVATE nivalis_protocol)
    target_compile_definitions(bench_temperd_flood PRIVATE TEMPERD_BINARY="$<TARGET_FILE:temperd>")
    add_dependencies(bench_temperd_flood temperd)
    # A plain program, not a Google Benchmark one: marked so bench/run.sh runs it too.
    set_target_properties(bench_temperd_flood PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
        NIVALIS_BENCHMARK ON)
endif()

# temperd's status page beside its answers: the savers' reply rate with the page reloaded 10
# times a second against without, memory with 30 days of history against none, and the
# time to draw the month.
if(TARGET temperd)
    add_executable(bench_temperd_page ${CMAKE_CURRENT_LIST_DIR}/temperd_page.cpp)
    target_compile_definitions(bench_temperd_page PRIVATE TEMPERD_BINARY="$<TARGET_FILE:temperd>")
    target_include_directories(bench_temperd_page PRIVATE ${SQLITE3_INCLUDE_DIR})
    target_link_libraries(bench_temperd_page PRIVATE nivalis_protocol ${SQLITE3_LIBRARY} Threads::Threads)
    add_dependencies(bench_temperd_page temperd)
    set_target_properties(bench_temperd_page PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
        NIVALIS_BENCHMARK ON)
endif()
