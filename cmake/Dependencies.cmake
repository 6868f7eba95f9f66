# System libraries, all from Debian packages (scripts/deps installs them).
find_package(Threads REQUIRED)
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/Web.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(X11 REQUIRED)
pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# GLU has no pkg-config file on every release; the library is enough.
find_library(GLU_LIBRARY GLU REQUIRED)

# What the driver's platform file needs beside SDL, GL and OpenAL.
set(GLORPS_PLATFORM_LIBS X11::X11 PkgConfig::SNDFILE)

if(GLORPS_TESTS AND NOT GLORPS_FUZZ)
  find_package(GTest REQUIRED)
endif()
