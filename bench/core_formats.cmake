# The saver core's hot texts: the temperature format, the reply parser and the start-up
# read of every settings key, each against a plain Qt baseline doing the same job.
if(TARGET nivalis_coreqt)
    add_executable(bench_core_formats ${CMAKE_CURRENT_LIST_DIR}/core_formats.cpp)
    target_link_libraries(bench_core_formats PRIVATE nivalis_coreqt benchmark::benchmark)
endif()
