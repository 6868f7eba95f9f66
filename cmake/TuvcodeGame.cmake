# tuvcode_add_game(<target> SOURCES <file>... DATA <folder>
#                  [TITLE <text>] [ICON <png>] [SHELL <html>] [OUTPUT_DIR <folder>]
#                  [PACKAGE [VERSION <v>] [SUMMARY <text>] [DESCRIPTION <text>]
#                           [MAINTAINER "<name> <<mail>>"] [LICENSE <file>]]
#                  [FIRST <file>...] [OFFLINE])
#
# One game program on both platforms, laid out as the driver looks for it:
#   desktop  <OUTPUT_DIR>/bin/<target> with the data copied to
#            <OUTPUT_DIR>/Resources/ at build time (a changed, new or removed
#            data file is picked up by the next build); ICON is copied to
#            <OUTPUT_DIR>/icon.png.
#   web      (emcmake cmake) a site in <OUTPUT_DIR>/site/: index.html (the
#            framework's page, titled TITLE, or the page SHELL), index.js,
#            index.wasm, index.data and data/, favicon.png from ICON; and
#            <OUTPUT_DIR>/<target>-web.zip with the site's files at its root
#            (remade and its size printed by each build: <target>_web_zip).
#            The data reaches the program's /Resources in two parts: FIRST
#            names the files (paths inside DATA) the first screen needs;
#            they and data.json make index.data, fetched before main; every
#            other file lies in data/ and is fetched in parallel right after
#            the first frame (driver_data_pending, driver_data_progress).
#            Without FIRST all of the data is in index.data. ICON, when it
#            lies in DATA, is left out of the web data (the page never reads
#            it). OFFLINE adds manifest.webmanifest (TITLE, ICON, full
#            screen, landscape: the page can be installed) and sw.js, a
#            service worker that keeps the site's files, versioned by a
#            digest of them, so that a visited site opens with no network
#            (where the browser offers service workers: https or localhost).
#   PACKAGE  (desktop) the target <target>_deb makes the Debian package
#            <OUTPUT_DIR>/<target>_<v>_<arch>.deb: the program and its data
#            in /opt/<target>, the command /usr/games/<target>, a desktop
#            entry, ICON (square) as its icon, AppStream metainfo, a manual
#            page, the copyright (LICENSE and the framework's licence) and
#            the shared libraries as dependencies (TuvcodePackage.cmake).
#            VERSION defaults to the project's, MAINTAINER to
#            $DEBFULLNAME <$DEBEMAIL>; SUMMARY and LICENSE are needed. The
#            web build takes the same line and ignores these.
# OUTPUT_DIR defaults to <current binary dir>/<target>; TITLE to <target>.
# A web build with no CMAKE_BUILD_TYPE is built as Release (and says so).
# Relative paths are taken from the current source folder (OUTPUT_DIR: the
# current binary folder). The program links the whole framework; link more
# with target_link_libraries as usual. On the web, runtime methods the page
# needs beyond the driver's go in the target's TUVCODE_RUNTIME_METHODS
# property (one -sEXPORTED_RUNTIME_METHODS list is built from it).

set_property(GLOBAL PROPERTY TUVCODE_GAME_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/TuvcodePackage.cmake)

# A web build configured with no build type would be built unoptimised (-O0:
# twice the download and far slower): it is made a release build, and said.
# A type given (or a multi-config generator) is left alone.
macro(_tuvcode_web_build_type)
  get_property(_tuv_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(EMSCRIPTEN AND NOT _tuv_multi_config AND NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Choose the type of build" FORCE)
    message(STATUS "tuvcode: no CMAKE_BUILD_TYPE given: building the web program as Release (optimised); "
                   "pass -DCMAKE_BUILD_TYPE=Debug for an unoptimised build")
  endif()
  unset(_tuv_multi_config)
endmacro()
_tuvcode_web_build_type()

function(tuvcode_add_game target)
  _tuvcode_web_build_type()  # a project that set the type to nothing after find_package
  cmake_parse_arguments(PARSE_ARGV 1 G "PACKAGE;OFFLINE"
    "DATA;TITLE;ICON;SHELL;OUTPUT_DIR;VERSION;SUMMARY;DESCRIPTION;MAINTAINER;LICENSE" "SOURCES;FIRST")
  if(G_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tuvcode_add_game(${target}): unknown arguments ${G_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT G_PACKAGE)
    foreach(field VERSION SUMMARY DESCRIPTION MAINTAINER LICENSE)
      if(DEFINED G_${field})
        message(FATAL_ERROR "tuvcode_add_game(${target}): ${field} belongs to PACKAGE")
      endif()
    endforeach()
  endif()
  if(NOT G_SOURCES)
    message(FATAL_ERROR "tuvcode_add_game(${target}): SOURCES is missing")
  endif()
  if(NOT G_DATA)
    message(FATAL_ERROR "tuvcode_add_game(${target}): DATA is missing (the folder holding data.json)")
  endif()
  get_filename_component(data "${G_DATA}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT IS_DIRECTORY "${data}")
    message(FATAL_ERROR "tuvcode_add_game(${target}): DATA ${data} is not a folder")
  endif()
  if(NOT G_TITLE)
    set(G_TITLE ${target})
  endif()
  if(NOT G_OUTPUT_DIR)
    set(G_OUTPUT_DIR ${target})
  endif()
  get_filename_component(out "${G_OUTPUT_DIR}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  set(icon "")
  if(G_ICON)
    get_filename_component(icon "${G_ICON}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS "${icon}" OR NOT icon MATCHES "\\.[pP][nN][gG]$")
      message(FATAL_ERROR "tuvcode_add_game(${target}): ICON ${icon} is not a PNG file")
    endif()
  endif()
  # Two games in one folder would share it (and overwrite each other's data).
  get_property(taken GLOBAL PROPERTY TUVCODE_GAME_OUT_${out})
  if(taken)
    message(FATAL_ERROR "tuvcode_add_game(${target}): ${out} already holds ${taken}: give OUTPUT_DIR")
  endif()
  set_property(GLOBAL PROPERTY TUVCODE_GAME_OUT_${out} ${target})

  get_property(cmake_dir GLOBAL PROPERTY TUVCODE_GAME_CMAKE_DIR)
  get_property(lib GLOBAL PROPERTY TUVCODE_GAME_LIBRARY)
  add_executable(${target} ${G_SOURCES})
  target_link_libraries(${target} PRIVATE ${lib})

  # The data files, listed in a file rewritten only when the list changes: a
  # new or removed file (found again at the next build, CONFIGURE_DEPENDS)
  # then dates that file and brings the copy or the link up to date.
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${data}/*")
  list(SORT files)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}-data.txt)
  string(REPLACE ";" "\n" listed "${files}")
  file(WRITE ${list_file}.new "${listed}\n")
  file(COPY_FILE ${list_file}.new ${list_file} ONLY_IF_DIFFERENT)

  if(EMSCRIPTEN)
    set(site ${out}/site)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX .html
                          RUNTIME_OUTPUT_DIRECTORY ${site})
    if(G_SHELL)
      get_filename_component(shell "${G_SHELL}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    else()
      get_property(shell_in GLOBAL PROPERTY TUVCODE_GAME_SHELL)
      set(shell ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}-shell.html)
      string(REPLACE "&" "&amp;" title "${G_TITLE}")
      string(REPLACE "<" "&lt;" title "${title}")
      string(REPLACE ">" "&gt;" title "${title}")
      string(REPLACE "\"" "&quot;" title "${title}")
      set(TUVCODE_TITLE "${title}")
      set(TUVCODE_ICON_HREF "data:,")
      if(icon)
        set(TUVCODE_ICON_HREF "favicon.png")
      endif()
      configure_file(${shell_in} ${shell} @ONLY)
    endif()
    # The data's two parts and the script that loads them (TuvcodeWebData.py).
    find_program(TUVCODE_PYTHON3 python3 REQUIRED)
    get_property(loader GLOBAL PROPERTY TUVCODE_GAME_WEB_DATA_JS)
    set(data_js ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}-data.js)
    set(leave "")
    if(icon)
      file(RELATIVE_PATH icon_in_data "${data}" "${icon}")
      if(NOT icon_in_data MATCHES "^\\.\\./")
        set(leave --leave ${icon_in_data})
      endif()
    endif()
    set(first "")
    set(rest OFF)
    if(G_FIRST)
      set(first --first ${G_FIRST})
      foreach(f IN LISTS files)
        file(RELATIVE_PATH rel "${data}" "${f}")
        if(NOT rel IN_LIST G_FIRST AND NOT rel STREQUAL "data.json" AND NOT f STREQUAL icon)
          set(rest ON)
        endif()
      endforeach()
    endif()
    set(offline "")
    if(G_OFFLINE)
      set(offline --offline)
    endif()
    add_custom_command(OUTPUT ${data_js}
      COMMAND ${TUVCODE_PYTHON3} ${cmake_dir}/TuvcodeWebData.py --data ${data} --site ${site}
              --loader ${loader} --out ${data_js} ${first} ${leave} ${offline}
      BYPRODUCTS ${site}/index.data
      DEPENDS ${list_file} ${files} ${loader} ${cmake_dir}/TuvcodeWebData.py ${cmake_dir}/TuvcodeSiteFiles.py
      COMMENT "Splitting the web data of ${target}" VERBATIM)
    add_custom_target(${target}_web_data DEPENDS ${data_js})
    add_dependencies(${target} ${target}_web_data)
    target_link_options(${target} PRIVATE
      "SHELL:--shell-file ${shell}"
      "SHELL:--pre-js ${data_js}"
      # the HTML minifier of this Emscripten crashes at -O1 and above
      -sMINIFY_HTML=0)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${shell} ${data_js})
    # The optimiser's JS passes load Debian's acorn module.
    set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")
    if(icon)
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy ${icon} ${site}/favicon.png VERBATIM)
    endif()
    if(G_OFFLINE)
      # after everything else in the site: the worker's version is their digest
      get_property(worker GLOBAL PROPERTY TUVCODE_GAME_WEB_WORKER_JS)
      set(icon_arg "")
      if(icon)
        set(icon_arg --icon favicon.png)
      endif()
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${TUVCODE_PYTHON3} ${cmake_dir}/TuvcodeWebOffline.py --site ${site} --worker ${worker}
                --name ${G_TITLE} ${icon_arg}
        VERBATIM)
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${worker} ${cmake_dir}/TuvcodeWebOffline.py
                                                             ${cmake_dir}/TuvcodeSiteFiles.py)
    endif()
    _tuvcode_web_zip(${target} ${site} ${out}/${target}-web.zip)
  else()
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${out}/bin)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}-data.stamp)
    set(icon_step "")
    if(icon)
      set(icon_step COMMAND ${CMAKE_COMMAND} -E copy_if_different ${icon} ${out}/icon.png)
    endif()
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DFROM=${data} -DTO=${out}/Resources -P ${cmake_dir}/TuvcodeSyncData.cmake
      ${icon_step}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${list_file} ${files} ${icon} ${cmake_dir}/TuvcodeSyncData.cmake
      COMMENT "Copying the data of ${target} to ${out}/Resources" VERBATIM)
    add_custom_target(${target}_data DEPENDS ${stamp})
    add_dependencies(${target} ${target}_data)
    if(G_PACKAGE)
      _tuvcode_game_package(${target} OUT ${out} DATA ${data} ICON "${icon}" TITLE "${G_TITLE}"
        VERSION "${G_VERSION}" SUMMARY "${G_SUMMARY}" DESCRIPTION "${G_DESCRIPTION}"
        MAINTAINER "${G_MAINTAINER}" LICENSE "${G_LICENSE}")
    endif()
  endif()
endfunction()
