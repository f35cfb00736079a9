# The printout: building the bytes of 10,000 cards against writing as many bytes to a file.
# Run: build/bench/bench_print --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
add_executable(bench_print ${CMAKE_CURRENT_LIST_DIR}/PrintoutBench.cpp)
target_link_libraries(bench_print PRIVATE dalvek_print benchmark::benchmark)
set_target_properties(bench_print PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
