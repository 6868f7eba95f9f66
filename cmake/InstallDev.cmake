# The framework for game makers (component dev), on the desktop and for the
# web alike: headers in include/tuvcode/ (util/ and ext/json/ kept), the
# static libraries, the CMake package with tuvcode_add_game; the desktop
# adds tuvcode.pc, the web the driver's page script and the page shell (in
# share/tuvcode/). A package for one platform is refused by the other:
# the version file names the pointer size it was built for (64 / 32 bits).

set(TUVCODE_LIBRARIES tuv_json tuv_md5 tuv_base64 tuv_web tuv_driver tuv_gfx tuv_font tuv_gui tuv_mixer)
if(NOT EMSCRIPTEN)
  list(APPEND TUVCODE_LIBRARIES tuv_db)  # no SQLite in the browser
endif()
set(TUVCODE_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/tuvcode)
set(TUVCODE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tuvcode)

# Every header of the framework but the driver's internal ones (names with
# "-private" or "-decode"): new modules are installed without a list to edit.
include(cmake/Headers.cmake)
tuv_public_headers(TUVCODE_HEADERS)
foreach(h ${TUVCODE_HEADERS})
  get_filename_component(sub ${h} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/tuvcode/${h} DESTINATION ${TUVCODE_INCLUDE_DIR}/${sub} COMPONENT dev)
endforeach()

install(TARGETS ${TUVCODE_LIBRARIES} tuvcode EXPORT tuvcodeTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(EXPORT tuvcodeTargets NAMESPACE tuvcode:: DESTINATION ${TUVCODE_CMAKE_DIR} COMPONENT dev)

include(CMakePackageConfigHelpers)
set(_path_vars)
if(EMSCRIPTEN)
  set(_config_in ${CMAKE_SOURCE_DIR}/cmake/tuvcodeWebConfig.cmake.in)
  set(_path_vars PATH_VARS TUVCODE_WEB_DATA_DIR)
  install(FILES ${CMAKE_SOURCE_DIR}/tuvcode/tuv_driver-web-pre.js ${CMAKE_SOURCE_DIR}/tuvcode/tuv_driver-web-shell.html
                ${CMAKE_SOURCE_DIR}/tuvcode/tuv_driver-web-data.js ${CMAKE_SOURCE_DIR}/tuvcode/tuv_driver-web-sw.js
          DESTINATION ${TUVCODE_WEB_DATA_DIR} COMPONENT dev)
else()
  set(_config_in ${CMAKE_SOURCE_DIR}/cmake/tuvcodeConfig.cmake.in)
endif()
configure_package_config_file(${_config_in} ${CMAKE_BINARY_DIR}/tuvcodeConfig.cmake
  INSTALL_DESTINATION ${TUVCODE_CMAKE_DIR} ${_path_vars})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/tuvcodeConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
# The framework's licence for the copyright of a game's own package.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE _license)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/TuvcodeNotice.cmake
     CONTENT "set_property(GLOBAL PROPERTY TUVCODE_LICENSE_TEXT [==[@_license@]==])\n" @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tuvcodeConfig.cmake ${CMAKE_BINARY_DIR}/tuvcodeConfigVersion.cmake
              ${CMAKE_SOURCE_DIR}/cmake/TuvcodeGame.cmake ${CMAKE_SOURCE_DIR}/cmake/TuvcodeSyncData.cmake
              ${CMAKE_SOURCE_DIR}/cmake/TuvcodePackage.cmake ${CMAKE_SOURCE_DIR}/cmake/TuvcodeZipSite.cmake
              ${CMAKE_BINARY_DIR}/TuvcodeNotice.cmake
              ${CMAKE_SOURCE_DIR}/cmake/TuvcodeWebData.py ${CMAKE_SOURCE_DIR}/cmake/TuvcodeWebOffline.py
              ${CMAKE_SOURCE_DIR}/cmake/TuvcodeSiteFiles.py
        DESTINATION ${TUVCODE_CMAKE_DIR} COMPONENT dev)

if(NOT EMSCRIPTEN)
  # pkg-config: the prefix is found from the .pc file's own folder, so a
  # staged (DESTDIR) or moved install works as well as the installed one.
  file(RELATIVE_PATH TUVCODE_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" TUVCODE_PC_TO_PREFIX "${TUVCODE_PC_TO_PREFIX}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/tuvcode.pc.in ${CMAKE_BINARY_DIR}/tuvcode.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/tuvcode.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endif()
