# dalvek_testsupport_net: small network helpers shared by the test servers.
add_library(dalvek_testsupport_net STATIC
    ${CMAKE_CURRENT_LIST_DIR}/net/LoopbackPort.h
    ${CMAKE_CURRENT_LIST_DIR}/net/LoopbackPort.cpp
    ${CMAKE_CURRENT_LIST_DIR}/net/SilentPeer.h
)
target_include_directories(dalvek_testsupport_net PUBLIC ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(dalvek_testsupport_net PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
