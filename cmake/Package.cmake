# Debian packages through CPack (`make deb` configures build-deb/ and, with
# emcmake, build-web-deb/ for them):
#   glorps_<version>_amd64.deb            the game (component game)
#   libtuvcode-dev_<version>_amd64.deb    the framework (component dev)
#   libtuvcode-doc_<version>_all.deb      its HTML reference (component doc,
#                                         the docs target's output)
#   libtuvcode-web-dev_<version>_all.deb  the framework for wasm32 (the web
#                                         build's component dev), in
#                                         Emscripten's sysroot, where emcmake's
#                                         find_package looks
# Package builds set GLORPS_PACKAGE=ON, CMAKE_INSTALL_PREFIX=/usr (the web
# build: the sysroot), GLORPS_GAME_DIR=/opt/glorps and
# GLORPS_BIN_LINK_DIR=/usr/games; each package then also gets its
# copyright, changelog and lintian overrides in /usr/share.
option(GLORPS_PACKAGE "Install the Debian package documents (make deb)" OFF)
set(GLORPS_MAINTAINER "The GLORPS developers <glorps@tuvcode.org>" CACHE STRING
    "Maintainer field of the Debian packages")

if(GLORPS_PACKAGE)
  # Debian wants the changelog's newest entry to be the package's version.
  file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog _first LIMIT_COUNT 1)
  if(NOT _first MATCHES "^glorps \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the first entry is not version ${PROJECT_VERSION}")
  endif()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
  add_custom_target(glorps_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
  if(EMSCRIPTEN)
    set(_dev_package libtuvcode-web-dev)
    set(_packages dev:${_dev_package})
  else()
    set(_dev_package libtuvcode-dev)
    set(_packages game:glorps dev:${_dev_package} doc:libtuvcode-doc)
  endif()
  foreach(pair ${_packages})
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 comp)
    list(GET pair 1 pkg)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
            DESTINATION /usr/share/doc/${pkg} COMPONENT ${comp})
    if(EXISTS ${CMAKE_SOURCE_DIR}/packaging/lintian/${pkg})
      install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian/${pkg}
              DESTINATION /usr/share/lintian/overrides COMPONENT ${comp})
    endif()
  endforeach()
  # The examples, ready to build against the installed package.
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/
          DESTINATION /usr/share/doc/${_dev_package}/examples COMPONENT dev)
  if(NOT EMSCRIPTEN)
    # The HTML reference: `cmake --build build-deb --target docs` first.
    install(DIRECTORY ${CMAKE_BINARY_DIR}/docs/html/
            DESTINATION /usr/share/doc/libtuvcode-doc/html COMPONENT doc)
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glorps)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The GLORPS developers")
set(CPACK_DEB_COMPONENT_INSTALL ON)
if(EMSCRIPTEN)
  set(CPACK_COMPONENTS_ALL dev)
else()
  set(CPACK_COMPONENTS_ALL game dev doc)
endif()
# Absolute destinations (/opt/glorps, /usr/games, /usr/share) land in the
# staging folder through DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# wasm32 objects are not the host's to strip
if(NOT EMSCRIPTEN)
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GLORPS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${GLORPS_MORE_GAMES_HOST}/glorps/")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME glorps)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_SHLIBDEPS ON)
# SDL opens libGL.so.1 at run time, where dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS libgl1)
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_COMPONENT_GAME_DESCRIPTION "arcade game: spray the creeping slime before it reaches your cabin
Blobs of slime creep toward your cabin. Hold the mouse button to spray
them away before they reach it; the spray drains while you hold it and
refills every second. Each blob sprayed scores a point, each blob that
reaches the cabin costs one of your three lives. Once a minute an alarm
doubles the pace and the points, and overlapping blobs merge into one
mass of slime. A game in progress is saved when you quit and resumes at
the next start.")

set(_tuvcode_about "tuvcode is the small game framework GLORPS is built on: an SDL 1.2 and
OpenGL window with input events and a fixed-step timer, a 2D canvas with a
clip stack, textures and images named in a JSON asset catalogue, bitmap
fonts, a widget toolkit with table layout and animated style sheets, an
audio mixer over OpenAL Soft, a non-blocking HTTP client, a dynamic value
type with a JSON reader and writer, an SQLite wrapper, MD5 and Base64.")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "cmake, libtuvcode-doc")
if(EMSCRIPTEN)
  # wasm32 is the same on every host.
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtuvcode-web-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "emscripten (>= 3.1.6~), nodejs")  # Debian: 3.1.6~dfsg-5
  set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "cmake, libtuvcode-doc, python3")
  set(CPACK_COMPONENT_DEV_DESCRIPTION "compact C++ game framework for the browser (WebAssembly)
${_tuvcode_about}
.
This package holds the framework built for wasm32 with Emscripten (static
libraries, headers, the driver's page script and a page shell) and a CMake
package that emcmake cmake finds with find_package(tuvcode), with
tuvcode_add_game to build a game's web site. There is no SQLite wrapper
in the browser.")
else()
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtuvcode-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS ON)  # the font tool's libraries
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
      "libsdl1.2-compat-dev, libgl-dev, libglu1-mesa-dev, libstb-dev, libopenal-dev, libsndfile1-dev, libx11-dev, libsqlite3-dev, pkg-config")
  set(CPACK_COMPONENT_DEV_DESCRIPTION "compact C++ game framework (static libraries and headers)
${_tuvcode_about}
.
This package holds the headers, the static libraries, a CMake package
(find_package(tuvcode), with tuvcode_add_game), a pkg-config file
(tuvcode) and the examples.")
endif()

set(CPACK_DEBIAN_DOC_PACKAGE_NAME libtuvcode-doc)
set(CPACK_DEBIAN_DOC_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_DOC_DESCRIPTION "compact C++ game framework (HTML reference)
${_tuvcode_about}
.
This package holds the framework's API reference in HTML, with getting
started and the asset catalogue, in /usr/share/doc/libtuvcode-doc/html.")

include(CPack)
