# Reading documents back as a person would see them: the text and pages of a PDF through
# poppler-utils, the cells of a CSV file through Python's csv module; and the main of tests that
# need a QGuiApplication without any window.
add_library(dalvek_testsupport_pdf STATIC
    ${CMAKE_CURRENT_LIST_DIR}/PdfTools.h ${CMAKE_CURRENT_LIST_DIR}/PdfTools.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CsvCells.h ${CMAKE_CURRENT_LIST_DIR}/CsvCells.cpp
)
target_include_directories(dalvek_testsupport_pdf PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(dalvek_testsupport_pdf PUBLIC dalvek_testsupport_files)
target_compile_definitions(dalvek_testsupport_pdf
    PRIVATE DALVEK_READ_CSV="${CMAKE_CURRENT_LIST_DIR}/read_csv.py")
set_target_properties(dalvek_testsupport_pdf PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)

if(TARGET GTest::gtest)
    add_library(dalvek_testsupport_guimain STATIC ${CMAKE_CURRENT_LIST_DIR}/GuiTestMain.cpp)
    target_link_libraries(dalvek_testsupport_guimain PUBLIC Qt6::Gui GTest::gtest)
endif()
