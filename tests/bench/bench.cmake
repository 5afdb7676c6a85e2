# Benchmark programs, run by scripts/bench.sh under Wine; they print figures and judge no time.
# The process probe also serves the soak (tests/e2e/soak.py) that ctest runs.
set(VSB_BENCH_SOURCES ${PROJECT_SOURCE_DIR}/tests/bench)

add_executable(bench_process_probe ${VSB_BENCH_SOURCES}/process_probe.cpp)
target_link_libraries(bench_process_probe PRIVATE vsb_text psapi)

# StartLauncher starts <its own directory>\Launcher.exe: the round-trip bench gets a directory
# of its own, where the stamp launcher is that Launcher.exe.
add_executable(bench_begin_roundtrip ${VSB_BENCH_SOURCES}/begin_roundtrip.cpp)
target_link_libraries(bench_begin_roundtrip PRIVATE vsb_core vsb_win32)
add_executable(bench_stamp_launcher ${VSB_BENCH_SOURCES}/stamp_launcher.cpp)
target_link_libraries(bench_stamp_launcher PRIVATE vsb_text advapi32)
set_target_properties(bench_begin_roundtrip bench_stamp_launcher PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/roundtrip)
set_target_properties(bench_stamp_launcher PROPERTIES OUTPUT_NAME Launcher)

add_executable(bench_minimal_console ${VSB_BENCH_SOURCES}/minimal_console.cpp)
add_executable(bench_module_scan ${VSB_BENCH_SOURCES}/module_scan.cpp)
target_link_libraries(bench_module_scan PRIVATE vsb_core vsb_win32)

foreach(target bench_process_probe bench_begin_roundtrip bench_stamp_launcher
               bench_minimal_console bench_module_scan)
  target_compile_options(${target} PRIVATE ${VSB_WARNINGS})
endforeach()
