# olvex_add_subfolders(): adds every direct subfolder of the calling folder that has a
# CMakeLists.txt, in name order, so a new area needs no edit of its parent.
function(olvex_add_subfolders)
  file(GLOB _areas LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT _areas)
  foreach(_area IN LISTS _areas)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_area}/CMakeLists.txt")
      add_subdirectory(${_area})
    endif()
  endforeach()
endfunction()
