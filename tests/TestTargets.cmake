# What a test program links and is compiled with, shared by the desktop
# tests and their wasm builds under Node.
# test_<mod>_*.cpp links tuv_<mod>; the aliases cover the rest, and anything
# else links the whole game library.
set(TEST_ALIAS_var   tuv_json)
set(TEST_ALIAS_rand  tuv_json)
set(TEST_ALIAS_audio tuv_driver)
set(TEST_ALIAS_style tuv_gui)
set(TEST_ALIAS_table tuv_gui)
set(TEST_ALIAS_harness tuv_driver)

function(glorps_test_target target name)
  string(REGEX MATCH "^test_([a-z0-9]+)" _ ${name})
  set(mod ${CMAKE_MATCH_1})
  if(DEFINED TEST_ALIAS_${mod})
    set(lib ${TEST_ALIAS_${mod}})
  elseif(TARGET tuv_${mod})
    set(lib tuv_${mod})
  else()
    set(lib glorps_game)
  endif()
  target_link_libraries(${target} PRIVATE ${lib})
  target_compile_definitions(${target} PRIVATE
    GLORPS_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    GLORPS_BINARY_DIR="${CMAKE_BINARY_DIR}"
    GLORPS_APP_ID="${GLORPS_APP_ID}"
    GLORPS_MORE_GAMES_HOST="${GLORPS_MORE_GAMES_HOST}"
    GLORPS_VERSION="${PROJECT_VERSION}")
endfunction()
