# libFuzzer targets over the core on the in-memory platform (clang only).
file(GLOB VSB_FUZZ_SOURCES CONFIGURE_DEPENDS tests/fuzz/*_fuzz.cpp)
foreach(source ${VSB_FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE -Wl,--start-group vsb_core vsb_fake -Wl,--end-group)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endforeach()
