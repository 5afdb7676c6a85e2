# Tests that run Windows code under Wine: the Win32 layer against Wine's registry and files
# (tests/wine) and the real Controller.exe driven through its console (tests/e2e). Test
# executables run through CMAKE_CROSSCOMPILING_EMULATOR (scripts/wine-run); all of them use a
# prefix of their own so that a test never touches the prefix of an interactive session.
set(VSB_TEST_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix-test)
set(VSB_TEST_ENVIRONMENT "WINEPREFIX=${VSB_TEST_WINEPREFIX}")

# googletest from Debian's sources, built with mingw. It keeps its own flags (exceptions on);
# only our libraries are built without exceptions. Windows threads, not winpthreads.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB VSB_WINE_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/wine/*.cpp)
if(VSB_WINE_TEST_SOURCES)
  add_executable(wine_tests ${VSB_WINE_TEST_SOURCES})
  # The core first: it calls into the Win32 layer, which calls nothing back.
  target_link_libraries(wine_tests PRIVATE vsb_core vsb_win32 GTest::gtest)
  target_compile_options(wine_tests PRIVATE ${VSB_WARNINGS})
  include(GoogleTest)
  # Found by reading the sources: discovery would have to start Wine at build time.
  gtest_add_tests(TARGET wine_tests TEST_LIST VSB_WINE_TESTS)
  set_tests_properties(${VSB_WINE_TESTS} PROPERTIES
    ENVIRONMENT "${VSB_TEST_ENVIRONMENT}" TIMEOUT 180 LABELS wine)
endif()

include(${PROJECT_SOURCE_DIR}/tests/bench/bench.cmake)

# The programs run on a bare Windows: no MinGW runtime DLL may be needed beside them.
set(VSB_SHIPPED_EXECUTABLES $<TARGET_FILE:Controller>)
if(TARGET Launcher)
  list(APPEND VSB_SHIPPED_EXECUTABLES $<TARGET_FILE:Launcher>)
endif()
add_test(NAME imports.system_dlls_only
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} "-DEXECUTABLES=${VSB_SHIPPED_EXECUTABLES}"
          -P ${PROJECT_SOURCE_DIR}/cmake/check_imports.cmake)

# End-to-end runs of Controller.exe: piped console sessions, and Ctrl+C with the quit box under
# a virtual X server. The scripts need only python3 and, for Ctrl+C, Xvfb, tmux and xdotool.
find_program(VSB_PYTHON3 python3)
if(VSB_PYTHON3)
  add_test(NAME e2e.console
    COMMAND ${VSB_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/e2e/console_session.py
            $<TARGET_FILE:Controller>)
  add_test(NAME e2e.ctrl_c
    COMMAND ${VSB_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/e2e/ctrl_c.py $<TARGET_FILE:Controller>)
  set_tests_properties(e2e.console e2e.ctrl_c PROPERTIES
    ENVIRONMENT "${VSB_TEST_ENVIRONMENT}" TIMEOUT 300 LABELS e2e)
  # Install and Remove change HKEY_LOCAL_MACHINE and drive C: a prefix of their own.
  add_test(NAME e2e.install_remove
    COMMAND ${VSB_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/e2e/install_remove.py
            $<TARGET_FILE:Controller>)
  add_test(NAME e2e.life_cycle
    COMMAND ${VSB_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/e2e/install_remove.py --life-cycle
            $<TARGET_FILE:Controller>)
  set_tests_properties(e2e.install_remove e2e.life_cycle PROPERTIES
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-install" TIMEOUT 900 LABELS e2e
    RESOURCE_LOCK vsb-wineprefix-install)
  set_tests_properties(e2e.life_cycle PROPERTIES SKIP_RETURN_CODE 77)
  # Begin and Stop mount hives that live only as long as the wineserver: a prefix of their own,
  # one wineserver kept alive through each run, the open-file dialog driven under Xvfb.
  add_executable(e2e_hive_tool ${PROJECT_SOURCE_DIR}/tests/e2e/hive_tool.cpp)
  target_link_libraries(e2e_hive_tool PRIVATE vsb_text advapi32 shlwapi)
  add_executable(e2e_box_program ${PROJECT_SOURCE_DIR}/tests/e2e/box_program.cpp)
  target_link_libraries(e2e_box_program PRIVATE vsb_text)
  add_test(NAME e2e.begin_stop
    COMMAND ${VSB_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/e2e/begin_stop.py
            $<TARGET_FILE:Controller> $<TARGET_FILE:Launcher> $<TARGET_FILE:e2e_hive_tool>
            $<TARGET_FILE:e2e_box_program>)
  set_tests_properties(e2e.begin_stop PROPERTIES
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-boxes" TIMEOUT 900 LABELS e2e
    RESOURCE_LOCK vsb-wineprefix-boxes)
  # A short soak of Begin and Stop cycles (scripts/bench.sh runs the long one): no value lost,
  # no update file left, no handle leak. It judges no time.
  add_test(NAME e2e.soak
    COMMAND ${VSB_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/e2e/soak.py --cycles 10
            $<TARGET_FILE:Controller> $<TARGET_FILE:Launcher> $<TARGET_FILE:e2e_hive_tool>
            $<TARGET_FILE:e2e_box_program> $<TARGET_FILE:bench_process_probe>)
  set_tests_properties(e2e.soak PROPERTIES
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-boxes" TIMEOUT 900 LABELS e2e
    RESOURCE_LOCK vsb-wineprefix-boxes)
  # The ZIP of cmake/package.cmake holds exactly what an administrator needs.
  add_test(NAME package.zip
    COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DPYTHON=${VSB_PYTHON3}
            -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/package.cmake)
  set_tests_properties(package.zip PROPERTIES TIMEOUT 300 LABELS package)
else()
  message(WARNING "python3 not found: the end-to-end tests are not registered")
endif()
