# One libFuzzer target and its bounded run:
#   olvex_add_fuzzer(NAME fuzz_x SOURCES ... [INCLUDES ...] [LIBS ...] DICT x.dict MAX_LEN n [ENV VAR=value ...]
#                    [PAGE])
# builds fuzz_x under AddressSanitizer and UndefinedBehaviorSanitizer, and `fuzz_x_run` runs it for
# OLVEX_FUZZ_SECONDS from the folder's seeds/ (copied into the build folder, never written back).
# The code under test belongs in SOURCES, not LIBS, so that it is instrumented too. PAGE adds the
# context-menu page's own sources (instrumented), fuzz/support/FuzzPage.h and an offscreen run.
set(OLVEX_FUZZ_SECONDS 60 CACHE STRING "Run time of the fuzz_*_run targets in seconds")

function(olvex_add_fuzzer)
  cmake_parse_arguments(ARG "PAGE" "NAME;DICT;MAX_LEN" "SOURCES;INCLUDES;LIBS;ENV" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "${ARG_NAME} needs clang with libFuzzer; skipped")
    return()
  endif()
  if(ARG_PAGE)
    get_target_property(_cm_dir olvex_context_menu SOURCE_DIR)
    get_target_property(_cm_sources olvex_context_menu SOURCES)
    list(TRANSFORM _cm_sources PREPEND "${_cm_dir}/")
    list(APPEND ARG_SOURCES ${_cm_sources})
    list(APPEND ARG_INCLUDES ${_cm_dir} ${PROJECT_SOURCE_DIR}/fuzz/support)
    list(APPEND ARG_LIBS Qt6::Widgets olvex_platform olvex_platform_gui olvex_regfile olvex_build_settings
         olvex_config)
    list(APPEND ARG_ENV QT_QPA_PLATFORM=offscreen)
    # Every input writes files; on a memory file system that costs little.
    if(EXISTS /dev/shm)
      list(APPEND ARG_ENV TMPDIR=/dev/shm)
    endif()
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${ARG_INCLUDES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
  target_compile_options(${ARG_NAME} PRIVATE -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  olvex_warnings(${ARG_NAME})

  add_custom_target(${ARG_NAME}_run
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/corpus
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/seeds ${CMAKE_CURRENT_BINARY_DIR}/corpus
    COMMAND ${CMAKE_COMMAND} -E env ${ARG_ENV} --
            $<TARGET_FILE:${ARG_NAME}> -max_total_time=${OLVEX_FUZZ_SECONDS} -max_len=${ARG_MAX_LEN} -rss_limit_mb=4096
            -dict=${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DICT} -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/
            ${CMAKE_CURRENT_BINARY_DIR}/corpus
    DEPENDS ${ARG_NAME}
    USES_TERMINAL)
endfunction()
