# Reading documents back as a person would see them: the text and pages of a PDF through
# poppler-utils; and the main of tests that need a QGuiApplication without any window.
add_library(dalvek_testsupport_pdf STATIC
    ${CMAKE_CURRENT_LIST_DIR}/PdfTools.h ${CMAKE_CURRENT_LIST_DIR}/PdfTools.cpp
)
target_include_directories(dalvek_testsupport_pdf PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(dalvek_testsupport_pdf PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)

if(TARGET GTest::gtest)
    add_library(dalvek_testsupport_guimain STATIC ${CMAKE_CURRENT_LIST_DIR}/GuiTestMain.cpp)
    target_link_libraries(dalvek_testsupport_guimain PUBLIC Qt6::Gui GTest::gtest)
endif()
