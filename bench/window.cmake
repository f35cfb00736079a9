# The window benchmarks: start-up, finalizing a card, showing the calculation page, other
# operations with many cards, and peak memory, through the real main window on Qt's offscreen
# platform, each against its floor in the same run. bench/run-all.sh runs them all.

# The fixtures of the tests that the benchmarks reuse; made here when the tests are not built.
if(NOT TARGET dalvek_testsupport_data)
    include(${PROJECT_SOURCE_DIR}/tests/support/data.cmake)
endif()
if(NOT TARGET dalvek_testsupport_cups)
    # The test scheduler reads PDF documents back and finds free loopback ports.
    include(${PROJECT_SOURCE_DIR}/tests/support/net.cmake)
    include(${PROJECT_SOURCE_DIR}/tests/support/pdf.cmake)
    include(${PROJECT_SOURCE_DIR}/tests/support/cups.cmake)
endif()
if(NOT TARGET dalvek_testsupport_ui)
    add_library(dalvek_testsupport_ui STATIC
        ${PROJECT_SOURCE_DIR}/tests/support/FakePlatform.h
        ${PROJECT_SOURCE_DIR}/tests/support/FakePlatform.cpp)
    target_include_directories(dalvek_testsupport_ui PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(dalvek_testsupport_ui PUBLIC dalvek_platform Qt6::Widgets)
endif()

# Helpers of the benchmarks: running events until idle, filling the card table, the window
# with fakes.
add_library(dalvek_bench_support STATIC
    support/UntilIdle.h support/UntilIdle.cpp
    support/BenchWindow.h support/BenchWindow.cpp
    support/PlainExports.h support/PlainExports.cpp
)
target_include_directories(dalvek_bench_support PUBLIC ${PROJECT_SOURCE_DIR})
# The form header comes from the window's library.
set_target_properties(dalvek_bench_support PROPERTIES AUTOUIC OFF)
target_link_libraries(dalvek_bench_support PUBLIC
    dalvek_bench_cards dalvek_app dalvek_testsupport_ui dalvek_testsupport_data SQLite::SQLite3)

# In this process: start-up of the window, finalizing, the calculation page, other operations.
add_executable(bench_window WindowBench.cpp)
set_target_properties(bench_window PROPERTIES AUTOUIC OFF)
target_link_libraries(bench_window PRIVATE dalvek_bench_support benchmark::benchmark)
target_compile_definitions(bench_window PRIVATE
    DALVEK_SOUNDS_DIR="${PROJECT_SOURCE_DIR}/resources/sounds"
    DALVEK_DEVICES_MODULE="$<TARGET_FILE:dalvek_devices>")
add_dependencies(bench_window dalvek_devices)

# Whole processes: the program's start-up against an empty window's, and peak memory.
# bench_startup_program is the program's own main with one addition linked in, a seam that ends
# it once it is up and idle (support/QuitWhenIdle.cpp); bench_form_window and bench_empty_window
# the same for the program's forms alone and for an empty main window; bench_memory_probe one
# measurement of peak memory per process.
add_executable(bench_startup_program ${PROJECT_SOURCE_DIR}/app/main.cpp
    support/QuitWhenIdle.cpp support/UntilIdle.cpp support/Clock.cpp)
target_include_directories(bench_startup_program PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_startup_program PRIVATE dalvek_app)
set_target_properties(bench_startup_program PROPERTIES AUTOUIC OFF)
add_dependencies(bench_startup_program dalvek_devices)

# The floor of start-up: the program's own forms alone, with the same seam.
add_executable(bench_form_window FormWindowMain.cpp support/QuitWhenIdle.cpp
    support/UntilIdle.cpp support/Clock.cpp)
target_include_directories(bench_form_window PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_form_window PRIVATE dalvek_form)
set_target_properties(bench_form_window PROPERTIES AUTOUIC OFF)

add_executable(bench_empty_window EmptyWindowMain.cpp support/QuitWhenIdle.cpp
    support/UntilIdle.cpp support/Clock.cpp)
target_include_directories(bench_empty_window PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_empty_window PRIVATE Qt6::Widgets)

# The same empty window with the program's libraries linked (and so loaded at start), unused:
# how much of the program's start-up is only loading them.
add_executable(bench_empty_window_linked EmptyWindowMain.cpp support/QuitWhenIdle.cpp
    support/UntilIdle.cpp support/Clock.cpp)
target_include_directories(bench_empty_window_linked PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_empty_window_linked PRIVATE dalvek_app)
target_link_options(bench_empty_window_linked PRIVATE -Wl,--no-as-needed)

add_executable(bench_memory_probe MemoryProbeMain.cpp)
target_link_libraries(bench_memory_probe PRIVATE dalvek_bench_support)
set_target_properties(bench_memory_probe PROPERTIES AUTOUIC OFF)

add_executable(bench_process ProcessBench.cpp)
target_link_libraries(bench_process PRIVATE
    dalvek_bench_support dalvek_testsupport_cups benchmark::benchmark)
set_target_properties(bench_process PROPERTIES AUTOMOC OFF AUTOUIC OFF)
target_compile_definitions(bench_process PRIVATE
    DALVEK_STARTUP_PROGRAM="$<TARGET_FILE:bench_startup_program>"
    DALVEK_FORM_WINDOW="$<TARGET_FILE:bench_form_window>"
    DALVEK_EMPTY_WINDOW="$<TARGET_FILE:bench_empty_window>"
    DALVEK_EMPTY_WINDOW_LINKED="$<TARGET_FILE:bench_empty_window_linked>"
    DALVEK_MEMORY_PROBE="$<TARGET_FILE:bench_memory_probe>"
    DALVEK_DEVICES_MODULE="$<TARGET_FILE:dalvek_devices>"
    DALVEK_SOUNDS_DIR="${PROJECT_SOURCE_DIR}/resources/sounds")
add_dependencies(bench_process bench_startup_program bench_form_window bench_empty_window
    bench_empty_window_linked
    bench_memory_probe)

# The backup a deletion takes first, the daily check and the looks of every start, over a large
# database, against a copy of the file and a plain backup loop.
add_executable(bench_backup BackupBench.cpp)
set_target_properties(bench_backup PROPERTIES AUTOUIC OFF AUTOMOC OFF AUTORCC OFF)
target_link_libraries(bench_backup PRIVATE dalvek_bench_support benchmark::benchmark)
