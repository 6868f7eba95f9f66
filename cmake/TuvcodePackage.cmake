# Shipping a game: the desktop install layout and a game's own Debian
# package (tuvcode_add_game ... PACKAGE), and the web zip for portals.
#
#   _tuvcode_install_game   the install rules of a game: <root>/bin/<game>
#                           with <root>/Resources/, a command link on PATH,
#                           a desktop entry, icon, AppStream metainfo and
#                           manual page. GLORPS's own package is installed
#                           by it too (cmake/Install.cmake).
#   _tuvcode_game_package   PACKAGE: the package documents made from the
#                           game's fields, the install rules above in a
#                           component of the game's own, and the target
#                           <game>_deb that runs CPack on them.
#   _tuvcode_web_zip        <game>_web_zip: the site's files, whatever they
#                           are, in <game>-web.zip with index.html at its
#                           root; the build prints its size.

include_guard(GLOBAL)
set_property(GLOBAL PROPERTY TUVCODE_PACKAGE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
# The framework's licence, which a packaged game's copyright carries: beside
# this file once installed (InstallDev.cmake writes it), else the source
# tree's LICENSE.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/TuvcodeNotice.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/TuvcodeNotice.cmake)
else()
  file(READ ${CMAKE_CURRENT_LIST_DIR}/../LICENSE _tuv_license)
  set_property(GLOBAL PROPERTY TUVCODE_LICENSE_TEXT "${_tuv_license}")
  unset(_tuv_license)
endif()

# Width and height of a PNG file, from its header.
function(_tuvcode_png_size png out_w out_h)
  file(READ "${png}" head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 32 8 w)
  string(SUBSTRING "${head}" 40 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  set(${out_w} ${w} PARENT_SCOPE)
  set(${out_h} ${h} PARENT_SCOPE)
endfunction()

# _tuvcode_install_game(<target> COMPONENT <c> DATA <folder> ROOT <dir>
#     LINK_DIR <dir> SHARE_DIR <dir> DESKTOP <template> ICON <square png>
#     METAINFO <file> MANUAL <page.6.gz> [EXCLUDE_FROM_ALL])
# Folders are relative to the install prefix unless absolute. The desktop
# entry template names the program's installed folder as
# @TUVCODE_GAME_ROOT@: the entry and the command link are written at install
# time (`cmake --install --prefix` may pick another prefix), never into the
# build tree. EXCLUDE_FROM_ALL: installed only with --component <c>.
function(_tuvcode_install_game target)
  cmake_parse_arguments(PARSE_ARGV 1 I "EXCLUDE_FROM_ALL"
    "COMPONENT;DATA;ROOT;LINK_DIR;SHARE_DIR;DESKTOP;ICON;METAINFO;MANUAL" "")
  set(excl "")
  if(I_EXCLUDE_FROM_ALL)
    set(excl EXCLUDE_FROM_ALL)
  endif()
  set(comp COMPONENT ${I_COMPONENT} ${excl})
  install(TARGETS ${target} RUNTIME DESTINATION ${I_ROOT}/bin ${comp})
  install(DIRECTORY ${I_DATA}/ DESTINATION ${I_ROOT}/Resources ${comp})

  set(TUVCODE_TARGET ${target})
  set(TUVCODE_ROOT "${I_ROOT}")
  set(TUVCODE_LINK_DIR "${I_LINK_DIR}")
  set(TUVCODE_SHARE_DIR "${I_SHARE_DIR}")
  set(TUVCODE_DESKTOP "${I_DESKTOP}")
  string(CONFIGURE [==[
    macro(_tuv_install_dir out dir)
      if(IS_ABSOLUTE "${dir}")
        cmake_path(SET ${out} NORMALIZE "${dir}")
      else()
        cmake_path(SET ${out} NORMALIZE "${CMAKE_INSTALL_PREFIX}/${dir}")
      endif()
      string(REGEX REPLACE "(.)/$" "\\1" ${out} "${${out}}")
    endmacro()
    _tuv_install_dir(_tuv_root "@TUVCODE_ROOT@")
    _tuv_install_dir(_tuv_link_dir "@TUVCODE_LINK_DIR@")
    _tuv_install_dir(_tuv_share "@TUVCODE_SHARE_DIR@")

    set(_tuv_entry "$ENV{DESTDIR}${_tuv_share}/applications/@TUVCODE_TARGET@.desktop")
    file(READ "@TUVCODE_DESKTOP@" _tuv_text)
    set(TUVCODE_GAME_ROOT "${_tuv_root}")
    string(CONFIGURE "${_tuv_text}" _tuv_text @ONLY)
    message(STATUS "Installing: ${_tuv_entry}")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${_tuv_share}/applications")
    file(WRITE "${_tuv_entry}" "${_tuv_text}")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_tuv_entry}")

    # No link where the game's bin/ is that folder: it would replace the
    # program with a link to itself.
    if(NOT "${_tuv_root}/bin" STREQUAL "${_tuv_link_dir}")
      set(_tuv_link "$ENV{DESTDIR}${_tuv_link_dir}/@TUVCODE_TARGET@")
      message(STATUS "Linking: ${_tuv_link} -> ${_tuv_root}/bin/@TUVCODE_TARGET@")
      file(MAKE_DIRECTORY "$ENV{DESTDIR}${_tuv_link_dir}")
      file(CREATE_LINK "${_tuv_root}/bin/@TUVCODE_TARGET@" "${_tuv_link}" SYMBOLIC)
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_tuv_link}")
    endif()
  ]==] code @ONLY)
  install(CODE "${code}" ${comp})

  # The icon theme wants an icon in the folder of its size.
  _tuvcode_png_size("${I_ICON}" w h)
  install(FILES ${I_ICON} DESTINATION ${I_SHARE_DIR}/icons/hicolor/${w}x${h}/apps RENAME ${target}.png ${comp})
  install(FILES ${I_METAINFO} DESTINATION ${I_SHARE_DIR}/metainfo ${comp})
  install(FILES ${I_MANUAL} DESTINATION ${I_SHARE_DIR}/man/man6 ${comp})
endfunction()

# Text wrapped to lines of at most `width` characters (longer words stand
# alone), as a list of lines.
function(_tuvcode_wrap out text width)
  string(ASCII 31 semi)  # list separators in the text stay text
  string(REPLACE ";" "${semi}" text "${text}")
  string(REGEX MATCHALL "[^ \t\r\n]+" words "${text}")
  set(lines "")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" n)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(n GREATER width)
      list(APPEND lines "${line}")
      set(line "${word}")
    else()
      set(line "${line} ${word}")
    endif()
  endforeach()
  if(NOT line STREQUAL "")
    list(APPEND lines "${line}")
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Text for XML content.
function(_tuvcode_xml out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text for a manual page's body: backslashes escaped, no line taken for a
# request.
function(_tuvcode_roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# _tuvcode_game_package(<target> OUT <folder> DATA <folder> ICON <png>
#     TITLE <text> [VERSION v] [SUMMARY text] [DESCRIPTION text]
#     [MAINTAINER "Name <mail>"] [LICENSE file])
# The package <target>_<version>_<arch>.deb in OUT, made by
# `cmake --build <build> --target <target>_deb`: the program and its data in
# /opt/<target>, the command /usr/games/<target>, a desktop entry, the icon,
# AppStream metainfo, a manual page, the copyright (LICENSE, then the
# framework's licence, which the program carries), a changelog, and the
# shared libraries the program links as its dependencies (dpkg-shlibdeps).
function(_tuvcode_game_package target)
  cmake_parse_arguments(PARSE_ARGV 1 P ""
    "OUT;DATA;ICON;TITLE;VERSION;SUMMARY;DESCRIPTION;MAINTAINER;LICENSE" "")
  set(what "tuvcode_add_game(${target} PACKAGE)")
  string(TOLOWER "${target}" pkg)
  string(REPLACE "_" "-" pkg "${pkg}")
  if(NOT pkg MATCHES "^[a-z0-9][a-z0-9+.-]+$")
    message(FATAL_ERROR "${what}: ${pkg} is not a Debian package name (letters, digits, + . -)")
  endif()
  if(NOT P_VERSION)
    set(P_VERSION "${PROJECT_VERSION}")
  endif()
  if(NOT P_VERSION MATCHES "^[0-9][A-Za-z0-9.+~]*$")
    message(FATAL_ERROR "${what}: VERSION \"${P_VERSION}\" is not a package version (give VERSION, or project(... VERSION))")
  endif()
  if(NOT P_ICON)
    message(FATAL_ERROR "${what}: ICON is missing (a square PNG: the menu's icon)")
  endif()
  _tuvcode_png_size("${P_ICON}" icon_w icon_h)
  if(NOT icon_w EQUAL icon_h)
    message(FATAL_ERROR "${what}: ICON ${P_ICON} is ${icon_w} x ${icon_h}: the menu's icon must be square")
  endif()
  if(NOT P_MAINTAINER AND DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
    set(P_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  endif()
  if(NOT P_MAINTAINER MATCHES "^([^<>]*[^<> ]) *<([^<>@ ]+@([^<>@ ]+))>$")
    message(FATAL_ERROR "${what}: MAINTAINER \"${P_MAINTAINER}\" is not \"Name <mail address>\"")
  endif()
  set(maint_name "${CMAKE_MATCH_1}")
  set(maint_host "${CMAKE_MATCH_3}")
  if(NOT P_LICENSE)
    message(FATAL_ERROR "${what}: LICENSE is missing (the file that says who may copy the game, and how)")
  endif()
  get_filename_component(license "${P_LICENSE}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT EXISTS "${license}" OR IS_DIRECTORY "${license}")
    message(FATAL_ERROR "${what}: LICENSE ${license} is not a file")
  endif()
  string(REPLACE "\n" " " P_SUMMARY "${P_SUMMARY}")
  string(REGEX REPLACE "[ .]+$" "" P_SUMMARY "${P_SUMMARY}")
  if(P_SUMMARY STREQUAL "")
    message(FATAL_ERROR "${what}: SUMMARY is missing (one line for the menu and the package lists)")
  endif()
  # Package lists show the name before it already.
  string(TOLOWER "${P_SUMMARY}" lower)
  string(FIND "${lower}" "${pkg}" at)
  if(at EQUAL 0)
    message(FATAL_ERROR "${what}: SUMMARY \"${P_SUMMARY}\" starts with the game's name: say what it is instead")
  endif()
  if(NOT P_DESCRIPTION)
    # Not the summary again: Debian wants the long text to say more.
    set(P_DESCRIPTION "${P_TITLE} is a game made with the tuvcode game framework.")
  endif()

  # The AppStream identifier: the maintainer's mail domain reversed, then
  # the game (ann@games.example.org, catcher: org.example.games.catcher).
  string(REPLACE "." ";" parts "${maint_host}")
  list(REVERSE parts)
  string(REPLACE "-" "_" id_last "${pkg}")
  list(APPEND parts "${id_last}")
  list(JOIN parts "." app_id)
  string(TOLOWER "${app_id}" app_id)

  set(dir ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}-package)
  file(MAKE_DIRECTORY ${dir})
  string(TIMESTAMP date "%Y-%m-%d" UTC)          # SOURCE_DATE_EPOCH, when set
  string(TIMESTAMP stamp "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP man_date "%Y-%m-%d" UTC)

  # Desktop entry (the program's folder is filled in at install time); the
  # menu's search finds the game by the words of its title.
  string(REPLACE "\n" " " name "${P_TITLE}")
  string(TOLOWER "${name}" keywords)
  string(REGEX REPLACE "[^a-z0-9]+" ";" keywords "${keywords};game;")
  string(REGEX REPLACE "^;" "" keywords "${keywords}")
  file(WRITE ${dir}/${target}.desktop.in "[Desktop Entry]
Type=Application
Name=${name}
Comment=${P_SUMMARY}
Exec=@TUVCODE_GAME_ROOT@/bin/${target}
Icon=${target}
Terminal=false
Categories=Game;
Keywords=${keywords}
")

  # AppStream metainfo.
  _tuvcode_xml(x_name "${name}")
  _tuvcode_xml(x_summary "${P_SUMMARY}")
  _tuvcode_xml(x_dev "${maint_name}")
  # Paragraphs: blank lines apart (semicolons kept as text until written).
  string(ASCII 31 semi)
  string(REPLACE ";" "${semi}" paras "${P_DESCRIPTION}")
  string(REGEX REPLACE "\n[ \t]*\n[ \t\n]*" ";" paras "${paras}")
  set(x_desc "")
  set(long "")
  foreach(para IN LISTS paras)
    _tuvcode_wrap(lines "${para}" 72)
    list(JOIN lines "\n" text)
    if(NOT long STREQUAL "")
      string(APPEND long "\n.\n")
    endif()
    string(APPEND long "${text}")
    _tuvcode_wrap(lines "${para}" 70)
    list(JOIN lines "\n      " text)
    string(REPLACE "${semi}" ";" text "${text}")
    _tuvcode_xml(text "${text}")
    string(APPEND x_desc "    <p>\n      ${text}\n    </p>\n")
  endforeach()
  file(WRITE ${dir}/${app_id}.metainfo.xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<component type=\"desktop-application\">
  <id>${app_id}</id>
  <metadata_license>FSFAP</metadata_license>
  <name>${x_name}</name>
  <summary>${x_summary}</summary>
  <developer_name>${x_dev}</developer_name>
  <description>
${x_desc}  </description>
  <launchable type=\"desktop-id\">${target}.desktop</launchable>
  <provides>
    <binary>${target}</binary>
  </provides>
  <content_rating type=\"oars-1.1\"/>
  <releases>
    <release version=\"${P_VERSION}\" date=\"${date}\"/>
  </releases>
</component>
")

  # Manual page, section 6 (games), compressed as Debian wants it.
  string(TOUPPER "${target}" upper)
  _tuvcode_roff(r_summary "${P_SUMMARY}")
  set(r_desc "")
  foreach(para IN LISTS paras)
    _tuvcode_wrap(lines "${para}" 72)
    if(NOT r_desc STREQUAL "")
      string(APPEND r_desc ".PP\n")
    endif()
    foreach(line IN LISTS lines)
      string(REPLACE "${semi}" ";" line "${line}")
      _tuvcode_roff(line "${line}")
      string(APPEND r_desc "${line}\n")
    endforeach()
  endforeach()
  file(WRITE ${dir}/${target}.6 ".TH ${upper} 6 \"${man_date}\" \"${pkg} ${P_VERSION}\" \"Games\"
.SH NAME
${target} \\- ${r_summary}
.SH SYNOPSIS
.B ${target}
.SH DESCRIPTION
${r_desc}.SH FILES
.TP
.I /opt/${target}/Resources
The game's pictures, sounds and other data.
.SH DIAGNOSTICS
Diagnostic lines go to standard error; the environment variable
.B TUV_LOG
sets how many
.RB ( quiet ,
.BR errors ,
.B info
or
.BR debug ).
")
  execute_process(COMMAND gzip -9nc ${dir}/${target}.6 OUTPUT_FILE ${dir}/${target}.6.gz COMMAND_ERROR_IS_FATAL ANY)

  # Changelog (Debian wants the package's version as its newest entry).
  file(WRITE ${dir}/changelog "${pkg} (${P_VERSION}) unstable; urgency=medium

  * Version ${P_VERSION}.

 -- ${P_MAINTAINER}  ${stamp}
")
  execute_process(COMMAND gzip -9nc ${dir}/changelog OUTPUT_FILE ${dir}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)

  # Copyright: the game's licence, then the framework's, which every copy of
  # the program carries.
  file(READ "${license}" license_text)
  get_property(framework_license GLOBAL PROPERTY TUVCODE_LICENSE_TEXT)
  file(WRITE ${dir}/copyright "${P_TITLE}
Packaged by ${P_MAINTAINER}.

${license_text}
----------------------------------------------------------------------------
The program is built with the tuvcode game framework, under this licence:

${framework_license}")

  # dir-or-file-in-opt: the game keeps its own folder, /opt/<game>, where the
  # driver finds its data from the program's path.
  file(WRITE ${dir}/lintian "${pkg}: dir-or-file-in-opt\n")

  # Symbols bound at start, so the GOT can be read-only (Debian's bindnow).
  target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)

  set(component ${target}_package)
  _tuvcode_install_game(${target} COMPONENT ${component} EXCLUDE_FROM_ALL DATA ${P_DATA}
    ROOT /opt/${target} LINK_DIR /usr/games SHARE_DIR /usr/share
    DESKTOP ${dir}/${target}.desktop.in ICON ${P_ICON}
    METAINFO ${dir}/${app_id}.metainfo.xml MANUAL ${dir}/${target}.6.gz)
  install(FILES ${dir}/copyright ${dir}/changelog.gz DESTINATION /usr/share/doc/${pkg}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  install(FILES ${dir}/lintian DESTINATION /usr/share/lintian/overrides RENAME ${pkg}
          COMPONENT ${component} EXCLUDE_FROM_ALL)

  # CPack's settings for this package alone, so that each packaged game (and
  # a project's own include(CPack)) keeps its own.
  string(REPLACE "${semi}" ";" long "${long}")
  set(config ${dir}/CPackConfig.cmake)
  file(WRITE ${config} "# Made by tuvcode_add_game(${target} PACKAGE)
set(CPACK_GENERATOR DEB)
set(CPACK_CMAKE_GENERATOR [==[${CMAKE_GENERATOR}]==])
set(CPACK_INSTALL_CMAKE_PROJECTS [==[${CMAKE_BINARY_DIR};${PROJECT_NAME};${component};/]==])
set(CPACK_PACKAGE_NAME [==[${pkg}]==])
set(CPACK_PACKAGE_VERSION [==[${P_VERSION}]==])
set(CPACK_PACKAGE_DIRECTORY [==[${P_OUT}]==])
set(CPACK_PACKAGE_FILE_NAME [==[${pkg}-${P_VERSION}]==])
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY [==[${P_SUMMARY}]==])
set(CPACK_PACKAGE_DESCRIPTION [==[${long}]==])
set(CPACK_SYSTEM_NAME Linux)
set(CPACK_TOPLEVEL_TAG Linux)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_OBJCOPY_EXECUTABLE [==[${CMAKE_OBJCOPY}]==])
set(CPACK_OBJDUMP_EXECUTABLE [==[${CMAKE_OBJDUMP}]==])
set(CPACK_READELF_EXECUTABLE [==[${CMAKE_READELF}]==])
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME [==[${pkg}]==])
set(CPACK_DEBIAN_PACKAGE_MAINTAINER [==[${P_MAINTAINER}]==])
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL opens libGL.so.1 at run time, where dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libgl1)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_OUTPUT_CONFIG_FILE [==[${config}]==])
")
  add_custom_target(${target}_deb
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${config}
    COMMENT "Packaging ${target} as ${P_OUT}/${pkg}_${P_VERSION}_<arch>.deb"
    VERBATIM)
  add_dependencies(${target}_deb ${target})
endfunction()

# The site's files in <zip>, index.html at its root, every time the game is
# built (<target>_web_zip, part of the default build): whatever the site
# holds goes in, so files other build steps add to it come along.
function(_tuvcode_web_zip target site zip)
  get_property(dir GLOBAL PROPERTY TUVCODE_PACKAGE_CMAKE_DIR)
  add_custom_target(${target}_web_zip ALL
    COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DZIP=${zip} -P ${dir}/TuvcodeZipSite.cmake
    VERBATIM)
  add_dependencies(${target}_web_zip ${target})
endfunction()
