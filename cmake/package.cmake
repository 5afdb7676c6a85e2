# The download for a Windows administrator: `cpack` in the build tree makes
# VantrelSandbox-Controller-<version>-win64.zip holding Controller.exe, Launcher.exe and
# README.md, side by side, as Begin needs them.
#
# Run as a script (cmake -P) it is the package test instead: it runs cpack into a scratch
# directory and has python3's zipfile check that the archive holds exactly those three.
#   cmake -DCPACK=... -DPYTHON=... -DBUILD_DIR=... -DSOURCE_DIR=... -P package.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  set(out ${BUILD_DIR}/package-test)
  file(REMOVE_RECURSE ${out})
  execute_process(COMMAND ${CPACK} -G ZIP -B ${out} --config ${BUILD_DIR}/CPackConfig.cmake
                  RESULT_VARIABLE packed OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT packed EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${log}")
  endif()
  file(GLOB archives ${out}/*.zip)
  list(LENGTH archives count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made ${count} ZIP files in ${out}: ${archives}")
  endif()
  # The names exactly; the programs as Windows executables; the README as in the source tree.
  set(check [=[
import sys, zipfile
archive, readme = sys.argv[1:]
with zipfile.ZipFile(archive) as z:
    names = sorted(z.namelist())
    expected = ["Controller.exe", "Launcher.exe", "README.md"]
    if names != expected:
        sys.exit(f"members {names}, expected {expected}")
    bad = [n for n in expected[:2] if z.read(n)[:2] != b"MZ"]
    if bad:
        sys.exit(f"not Windows executables: {bad}")
    if z.read("README.md") != open(readme, "rb").read():
        sys.exit("README.md differs from the source tree's")
print(f"{archive}: {', '.join(names)}")
]=])
  execute_process(COMMAND ${PYTHON} -c "${check}" ${archives} ${SOURCE_DIR}/README.md
                  RESULT_VARIABLE checked)
  if(NOT checked EQUAL 0)
    message(FATAL_ERROR "the package is not what an administrator should get")
  endif()
  return()
endif()

install(TARGETS Controller RUNTIME DESTINATION .)
if(TARGET Launcher)
  install(TARGETS Launcher RUNTIME DESTINATION .)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME VantrelSandbox-Controller)
set(CPACK_PACKAGE_VENDOR Vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME VantrelSandbox-Controller-${PROJECT_VERSION}-win64)
# The three files and nothing else: no folder around them.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# Symbols are of no use to an administrator; the version resources stay.
set(CPACK_STRIP_FILES ON)
include(CPack)
