# One Qt Test executable per unit:
#   olvex_add_test(NAME test_appconfig SOURCES tst_appconfig.cpp LIBS olvex_app)
# Every test runs offscreen, so ctest passes on a machine without a display. Tests that start the
# sandbox stand-ins find them through OLVEX_TOOLS_DIR.
function(olvex_add_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests-bin")
  target_link_libraries(${ARG_NAME} PRIVATE Qt6::Test ${ARG_LIBS})
  target_compile_definitions(${ARG_NAME} PRIVATE
    OLVEX_TOOLS_DIR="${OLVEX_OUTPUT_DIR}"
    OLVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    OLVEX_FAKES_DIR="${PROJECT_SOURCE_DIR}/tests/fakes")
  olvex_warnings(${ARG_NAME})
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${ARG_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT ${ARG_TIMEOUT})
endfunction()
