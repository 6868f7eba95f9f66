# cmake -DFROM=<data folder> -DTO=<Resources folder> -P TuvcodeSyncData.cmake
# Makes TO a copy of FROM: copies new and changed files, removes files that
# are no longer in FROM. A link in TO's place (an older build tree's) is
# replaced by the folder, never followed.
cmake_minimum_required(VERSION 3.21)  # file(COPY_FILE), IN_LIST
if(NOT FROM OR NOT TO)
  message(FATAL_ERROR "usage: cmake -DFROM=<folder> -DTO=<folder> -P TuvcodeSyncData.cmake")
endif()
if(IS_SYMLINK "${TO}" OR (EXISTS "${TO}" AND NOT IS_DIRECTORY "${TO}"))
  file(REMOVE "${TO}")
endif()
file(MAKE_DIRECTORY "${TO}")
file(GLOB_RECURSE wanted RELATIVE "${FROM}" "${FROM}/*")
foreach(f IN LISTS wanted)
  get_filename_component(dir "${TO}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${FROM}/${f}" "${TO}/${f}" ONLY_IF_DIFFERENT)
endforeach()
file(GLOB_RECURSE present RELATIVE "${TO}" "${TO}/*")
foreach(f IN LISTS present)
  if(NOT f IN_LIST wanted)
    file(REMOVE "${TO}/${f}")
  endif()
endforeach()
