# dalvek_testsupport_cups: a real CUPS scheduler of the test's own (cupsd/CupsScheduler.h), and
# the PPD of a generic PostScript printer for its queues with a driver (cupsd/GenericPpd.h).
add_library(dalvek_testsupport_cups STATIC
    ${CMAKE_CURRENT_LIST_DIR}/cupsd/CupsScheduler.h
    ${CMAKE_CURRENT_LIST_DIR}/cupsd/CupsScheduler.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cupsd/GenericPpd.h
    ${CMAKE_CURRENT_LIST_DIR}/cupsd/GenericPpd.cpp
)
target_include_directories(dalvek_testsupport_cups PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR})
target_link_libraries(dalvek_testsupport_cups PUBLIC Cups::Cups dalvek_testsupport_pdf PRIVATE dalvek_testsupport_net)
set_target_properties(dalvek_testsupport_cups PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
