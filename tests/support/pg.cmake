# dalvek_testsupport_pg: a real PostgreSQL server of the test's own (pg/PgServer.h), a plain libpq
# connection to look at it from outside the engine, a password file of the test's own, and a
# program folder on either engine (pg/EngineFolder.h) for the suites that run on both.
add_library(dalvek_testsupport_pg STATIC
    ${CMAKE_CURRENT_LIST_DIR}/pg/PgServer.h ${CMAKE_CURRENT_LIST_DIR}/pg/PgServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pg/RawServer.h ${CMAKE_CURRENT_LIST_DIR}/pg/RawServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pg/PgPassFile.h ${CMAKE_CURRENT_LIST_DIR}/pg/PgPassFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pg/EngineFolder.h ${CMAKE_CURRENT_LIST_DIR}/pg/EngineFolder.cpp
)
target_include_directories(dalvek_testsupport_pg PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR})
target_link_libraries(dalvek_testsupport_pg PUBLIC PostgreSQL::PostgreSQL dalvek_pg
                      dalvek_testsupport_data PRIVATE dalvek_testsupport_net)
set_target_properties(dalvek_testsupport_pg PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
