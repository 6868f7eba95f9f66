# cmake -DSITE=<site folder> -DZIP=<file.zip> -P TuvcodeZipSite.cmake
# Writes ZIP with every file of SITE, index.html at its root, as game
# portals and static hosts take a game, and prints its size.
cmake_minimum_required(VERSION 3.16)
if(NOT SITE OR NOT ZIP)
  message(FATAL_ERROR "usage: cmake -DSITE=<folder> -DZIP=<file.zip> -P TuvcodeZipSite.cmake")
endif()
if(NOT EXISTS "${SITE}/index.html")
  message(FATAL_ERROR "${SITE} has no index.html")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SITE}" "${SITE}/*")
list(SORT files)
file(REMOVE "${ZIP}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${ZIP}" --format=zip -- ${files}
                WORKING_DIRECTORY "${SITE}" COMMAND_ERROR_IS_FATAL ANY)
file(SIZE "${ZIP}" size)
math(EXPR kb "(${size} + 512) / 1024")
list(JOIN files ", " listed)
message("${ZIP}: ${size} bytes (${kb} KB): ${listed}")
