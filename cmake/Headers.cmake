# The framework's public headers, as paths relative to tuvcode/: every .h
# there and in its subfolders, except the driver's internal headers (a
# "-private" or "-decode" part in the name). Shared by the install rules and
# the API reference.
set(TUV_INTERNAL_HEADER_REGEX "-(private|decode)[^/]*\\.h$")

function(tuv_public_headers out)
  file(GLOB_RECURSE all RELATIVE ${CMAKE_SOURCE_DIR}/tuvcode CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tuvcode/*.h)
  list(FILTER all EXCLUDE REGEX "${TUV_INTERNAL_HEADER_REGEX}")
  list(SORT all)
  set(${out} ${all} PARENT_SCOPE)
endfunction()
