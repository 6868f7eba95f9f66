# A framework module is every source file in its folder that carries its
# prefix: tuv_gfx is tuvcode/tuv_gfx*.cpp, tuv_driver is tuvcode/tuv_driver*.cpp.
# EXCLUDE globs drop the files of the other platforms. Called from
# tuvcode/CMakeLists.txt, whose folder is the headers' (so the tree also
# builds as another project's subdirectory).
function(tuv_module name)
  cmake_parse_arguments(M "" "" "GLOBS;EXCLUDE;DEPS" ${ARGN})
  set(srcs)
  foreach(g ${M_GLOBS})
    file(GLOB found CONFIGURE_DEPENDS ${g})
    list(APPEND srcs ${found})
  endforeach()
  foreach(g ${M_EXCLUDE})
    file(GLOB found CONFIGURE_DEPENDS ${g})
    if(found)
      list(REMOVE_ITEM srcs ${found})
    endif()
  endforeach()
  list(SORT srcs)
  add_library(${name} STATIC ${srcs})
  # Installed, the headers sit in include/tuvcode/ (see cmake/Install.cmake).
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tuvcode>)
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  target_compile_features(${name} PUBLIC cxx_std_17)
endfunction()
