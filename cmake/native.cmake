# Native build: the core against the in-memory platform, with unit tests.
file(GLOB VSB_FAKE_SOURCES CONFIGURE_DEPENDS platform/fake/*.cpp)
add_library(vsb_fake STATIC ${VSB_FAKE_SOURCES})
target_link_libraries(vsb_fake PUBLIC vsb_text)
target_compile_options(vsb_fake PRIVATE ${VSB_WARNINGS})

if(VSB_BUILD_TESTS)
  enable_testing()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(GLOB VSB_UNIT_SOURCES CONFIGURE_DEPENDS tests/unit/*.cpp)
  add_executable(unit_tests ${VSB_UNIT_SOURCES})
  # The launcher's logic runs on the seam too, so its tests run on the fakes.
  target_sources(unit_tests PRIVATE launcher/launch.cpp)
  # The core and the fakes refer to each other (the fakes' seed API and the core's calls into
  # the seam), so they are linked as one group.
  target_link_libraries(unit_tests PRIVATE
    -Wl,--start-group vsb_core vsb_fake -Wl,--end-group GTest::gtest_main GTest::gmock)
  target_compile_options(unit_tests PRIVATE ${VSB_WARNINGS})
  include(GoogleTest)
  gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60)
endif()

if(VSB_FUZZ)
  include(cmake/fuzz.cmake OPTIONAL)
endif()
