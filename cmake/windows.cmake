# Windows build: the core against the Win32 platform layer, the controller and the launcher,
# and the tests that run under Wine through CMAKE_CROSSCOMPILING_EMULATOR.
enable_language(RC)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

if(MINGW)
  # A self-contained exe: no MinGW runtime DLL beside it.
  add_link_options(-static -static-libgcc -static-libstdc++ -municode)
elseif(MSVC)
  # The manifest comes from the resource script; the linker must not add a second one.
  add_link_options(/MANIFEST:NO)
endif()
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

file(GLOB VSB_WIN32_SOURCES CONFIGURE_DEPENDS platform/win32/*.cpp)
add_library(vsb_win32 STATIC ${VSB_WIN32_SOURCES})
target_link_libraries(vsb_win32 PUBLIC vsb_text
  advapi32 user32 shell32 shlwapi comdlg32 iphlpapi psapi)
target_compile_options(vsb_win32 PRIVATE ${VSB_WARNINGS} ${VSB_NO_EXCEPTIONS})

add_executable(Controller console/main.cpp resources/controller.rc)
target_link_libraries(Controller PRIVATE vsb_core vsb_win32)

file(GLOB VSB_LAUNCHER_SOURCES CONFIGURE_DEPENDS launcher/*.cpp)
if(VSB_LAUNCHER_SOURCES)
  add_executable(Launcher ${VSB_LAUNCHER_SOURCES} resources/launcher.rc)
  target_link_libraries(Launcher PRIVATE vsb_core vsb_win32)
endif()

include(cmake/package.cmake)

if(VSB_BUILD_TESTS)
  enable_testing()
  include(cmake/wine_tests.cmake)
endif()
