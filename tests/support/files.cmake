# Files as bytes and folders as names, for the tests of every layer; and the text of a
# failure (FailureText.h, a header of its own).
add_library(dalvek_testsupport_files STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Files.h ${CMAKE_CURRENT_LIST_DIR}/Files.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FailureText.h
)
target_include_directories(dalvek_testsupport_files PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(dalvek_testsupport_files PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
