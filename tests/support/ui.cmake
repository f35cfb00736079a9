# Fakes for the window's platform, what the process writes to standard error, and the fixture
# that builds the real main window.
add_library(dalvek_testsupport_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/FakePlatform.h ${CMAKE_CURRENT_LIST_DIR}/FakePlatform.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StandardError.h ${CMAKE_CURRENT_LIST_DIR}/StandardError.cpp
)
target_include_directories(dalvek_testsupport_ui PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(dalvek_testsupport_ui PUBLIC dalvek_platform Qt6::Widgets)

add_library(dalvek_testsupport_qtmain STATIC ${CMAKE_CURRENT_LIST_DIR}/QtTestMain.cpp)
target_link_libraries(dalvek_testsupport_qtmain PUBLIC dalvek_app GTest::gtest)

add_library(dalvek_testsupport_window STATIC
    ${CMAKE_CURRENT_LIST_DIR}/MainWindowFixture.h ${CMAKE_CURRENT_LIST_DIR}/MainWindowFixture.cpp
)
target_link_libraries(dalvek_testsupport_window PUBLIC
    dalvek_app dalvek_testsupport_ui dalvek_testsupport_data Qt6::Test GTest::gtest)
