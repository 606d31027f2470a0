# One libFuzzer target and its bounded run:
#   olvex_add_fuzzer(NAME fuzz_x SOURCES ... [INCLUDES ...] [LIBS ...] [UNDER_TEST lib ...]
#                    DICT x.dict MAX_LEN n [ENV VAR=value ...] [SCRATCH])
# builds fuzz_x under AddressSanitizer and UndefinedBehaviorSanitizer, and `fuzz_x_run` runs it for
# OLVEX_FUZZ_SECONDS from the folder's seeds/ (copied into the build folder, never written back).
# The code under test must be instrumented, or libFuzzer runs blind: name loose files in SOURCES, and
# a project library in UNDER_TEST, which links an instrumented copy of it (see olvex_fuzz_library)
# instead of the plain one. SCRATCH marks a target that writes files for every input: its run keeps
# the temporary folder on a memory file system when there is one.
set(OLVEX_FUZZ_SECONDS 60 CACHE STRING "Run time of the fuzz_*_run targets in seconds")

set(OLVEX_FUZZ_COMPILE_OPTIONS -g -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined)

# <lib>_fuzz: the project library <lib> built again from the same sources, with the same include
# folders, definitions, options (its warnings among them) and libraries, plus coverage
# instrumentation and the sanitizers. Made once, shared by every target.
function(olvex_fuzz_library lib)
  if(TARGET ${lib}_fuzz)
    return()
  endif()
  get_target_property(_dir ${lib} SOURCE_DIR)
  get_target_property(_sources ${lib} SOURCES)
  set(_paths)
  foreach(_source IN LISTS _sources)
    if(NOT IS_ABSOLUTE "${_source}")
      set(_source "${_dir}/${_source}")
    endif()
    list(APPEND _paths "${_source}")
  endforeach()
  add_library(${lib}_fuzz STATIC ${_paths})
  foreach(_property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES LINK_LIBRARIES INTERFACE_LINK_LIBRARIES
                    COMPILE_DEFINITIONS INTERFACE_COMPILE_DEFINITIONS COMPILE_OPTIONS)
    get_target_property(_value ${lib} ${_property})
    if(_value)
      set_property(TARGET ${lib}_fuzz PROPERTY ${_property} "${_value}")
    endif()
  endforeach()
  target_compile_options(${lib}_fuzz PRIVATE ${OLVEX_FUZZ_COMPILE_OPTIONS} -fsanitize=fuzzer-no-link)
endfunction()

function(olvex_add_fuzzer)
  cmake_parse_arguments(ARG "SCRATCH" "NAME;DICT;MAX_LEN" "SOURCES;INCLUDES;LIBS;UNDER_TEST;ENV" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "${ARG_NAME} needs clang with libFuzzer; skipped")
    return()
  endif()
  foreach(_lib IN LISTS ARG_UNDER_TEST)
    olvex_fuzz_library(${_lib})
    list(APPEND ARG_LIBS ${_lib}_fuzz)
  endforeach()
  if(ARG_SCRATCH AND EXISTS /dev/shm)
    list(APPEND ARG_ENV TMPDIR=/dev/shm)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${ARG_INCLUDES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
  target_compile_options(${ARG_NAME} PRIVATE ${OLVEX_FUZZ_COMPILE_OPTIONS} -fsanitize=fuzzer)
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
