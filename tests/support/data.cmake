# Fixtures of the data tests: a temporary program folder with its data folder and alias file,
# a raw SQLite connection to look at the tables from outside the engine, and a read-only file.
add_library(dalvek_testsupport_data STATIC
    ${CMAKE_CURRENT_LIST_DIR}/TempDataFolder.h ${CMAKE_CURRENT_LIST_DIR}/TempDataFolder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RawDatabase.h ${CMAKE_CURRENT_LIST_DIR}/RawDatabase.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReadOnlyFile.h ${CMAKE_CURRENT_LIST_DIR}/ReadOnlyFile.cpp
)
target_include_directories(dalvek_testsupport_data PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(dalvek_testsupport_data PUBLIC dalvek_data dalvek_testsupport_files SQLite::SQLite3)
set_target_properties(dalvek_testsupport_data PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
