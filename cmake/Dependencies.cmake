# System libraries, all from Debian packages (scripts/deps installs them).
find_package(Threads REQUIRED)
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/Web.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
if(NOT TARGET OpenGL::GLU)
  message(FATAL_ERROR "GLU not found (Debian: libglu1-mesa-dev)")
endif()
find_package(X11 REQUIRED)
pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# What the driver's platform file needs beside SDL, GL and OpenAL.
set(TUVCODE_PLATFORM_LIBS X11::X11 PkgConfig::SNDFILE)

if(GLORPS_TESTS AND NOT GLORPS_FUZZ)
  find_package(GTest REQUIRED)
endif()
