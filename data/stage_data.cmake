# cmake -DSRC=<data folder> -DDEST=<folder of the executable> -P stage_data.cmake
file(MAKE_DIRECTORY "${DEST}/figures")
# The default storage folder of switched-off context-menu entries.
file(MAKE_DIRECTORY "${DEST}/disabled")
file(GLOB _figures "${SRC}/figures/*")
foreach(_f IN LISTS _figures)
  file(COPY "${_f}" DESTINATION "${DEST}/figures")
endforeach()
if(NOT EXISTS "${DEST}/rule.json")
  file(COPY "${SRC}/rule.json" DESTINATION "${DEST}")
endif()
