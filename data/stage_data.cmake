# cmake -DSRC=<data folder> -DDEST=<folder of the executable> -P stage_data.cmake
file(MAKE_DIRECTORY "${DEST}/figures")
file(GLOB _figures "${SRC}/figures/*")
foreach(_f IN LISTS _figures)
  file(COPY "${_f}" DESTINATION "${DEST}/figures")
endforeach()
if(NOT EXISTS "${DEST}/rule.json")
  file(COPY "${SRC}/rule.json" DESTINATION "${DEST}")
endif()
