# Debian packages through CPack (`make deb` configures build-deb/ for them):
#   glorps_<version>_amd64.deb          the game (component game)
#   libtuvcode-dev_<version>_amd64.deb  the framework (component dev)
# Package builds set GLORPS_PACKAGE=ON, CMAKE_INSTALL_PREFIX=/usr,
# GLORPS_GAME_DIR=/opt/glorps and GLORPS_BIN_LINK_DIR=/usr/games; each
# package then also gets its copyright, changelog and lintian overrides.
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
  foreach(pair game:glorps dev:libtuvcode-dev)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 comp)
    list(GET pair 1 pkg)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${pkg} COMPONENT ${comp})
    if(EXISTS ${CMAKE_SOURCE_DIR}/packaging/lintian/${pkg})
      install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian/${pkg}
              DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${comp})
    endif()
  endforeach()
  # The examples, ready to build against the installed package.
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libtuvcode-dev/examples COMPONENT dev)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glorps)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The GLORPS developers")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game dev)
# Absolute destinations (/opt/glorps, /usr/games, /usr/share) land in the
# staging folder through DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GLORPS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${GLORPS_MORE_GAMES_HOST}/glorps/")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME glorps)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_COMPONENT_GAME_DESCRIPTION "arcade game: spray the creeping slime before it reaches your cabin
Blobs of slime creep toward your cabin. Hold the mouse button to spray
them away before they reach it; the spray drains while you hold it and
refills every second. Each blob sprayed scores a point, each blob that
reaches the cabin costs one of your three lives. Once a minute an alarm
doubles the pace and the points, and overlapping blobs merge into one
mass of slime. A game in progress is saved when you quit and resumes at
the next start.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtuvcode-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "libsdl1.2-compat-dev, libgl-dev, libglu1-mesa-dev, libstb-dev, libopenal-dev, libsndfile1-dev, libx11-dev, libsqlite3-dev, pkg-config")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "cmake")
set(CPACK_COMPONENT_DEV_DESCRIPTION "compact C++ game framework (static libraries and headers)
tuvcode is the small game framework GLORPS is built on: an SDL 1.2 and
OpenGL window with input events and a fixed-step timer, a 2D canvas with a
clip stack, textures and images named in a JSON asset catalogue, bitmap
fonts, a widget toolkit with table layout and animated style sheets, an
audio mixer over OpenAL Soft, a non-blocking HTTP client, a dynamic value
type with a JSON reader and writer, an SQLite wrapper, MD5 and Base64.
.
This package holds the headers, the static libraries, a CMake package
(find_package(tuvcode)), a pkg-config file (tuvcode) and three examples.")

include(CPack)
