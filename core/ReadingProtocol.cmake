# nivalis_protocol: the poll request and the reply on the wire, with the calendar and the
# leading-number reading they use. It is all the reading server needs of core/, so a build
# of the server alone (NIVALIS_SUBSYSTEMS=server, on a small board) includes this file
# instead of the whole folder, and links no more than these sources.
include_guard(GLOBAL)

set(nivalis_protocol_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(nivalis_protocol STATIC
    ${nivalis_protocol_dir}/DateTime.h ${nivalis_protocol_dir}/DateTime.cpp
    ${nivalis_protocol_dir}/ReadingProtocol.h ${nivalis_protocol_dir}/ReadingProtocol.cpp
    ${nivalis_protocol_dir}/mPublicLeadNumbers.cpp
)
target_include_directories(nivalis_protocol PUBLIC ${nivalis_protocol_dir})
target_compile_features(nivalis_protocol PUBLIC cxx_std_20)
