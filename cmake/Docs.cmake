# `make docs` (target docs): the HTML API reference in build/docs/html from
# the public headers' comments with Doxygen. Any warning, such as a public
# declaration without a comment, fails the target.
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  include(cmake/Headers.cmake)
  tuv_public_headers(_docs_headers)
  list(TRANSFORM _docs_headers PREPEND ${CMAKE_SOURCE_DIR}/tuvcode/)
  file(GLOB _docs_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
  list(JOIN _docs_headers " \\\n    " _h)
  list(JOIN _docs_pages " \\\n    " _p)
  set(DOCS_INPUT "${_p} \\\n    ${_h}")
  set(DOCS_OUTPUT ${CMAKE_BINARY_DIR}/docs)
  configure_file(${CMAKE_SOURCE_DIR}/docs/Doxyfile.in ${CMAKE_BINARY_DIR}/Doxyfile @ONLY)
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOCS_OUTPUT}
    COMMAND ${DOXYGEN_EXECUTABLE} ${CMAKE_BINARY_DIR}/Doxyfile
    COMMAND ${CMAKE_COMMAND} -E echo "API reference: ${DOCS_OUTPUT}/html/index.html"
    DEPENDS ${_docs_headers} ${_docs_pages} ${CMAKE_BINARY_DIR}/Doxyfile
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} VERBATIM)
else()
  add_custom_target(docs COMMAND ${CMAKE_COMMAND} -E echo "make docs needs doxygen (scripts/deps)"
                    COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
endif()
