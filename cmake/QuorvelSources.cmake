# Each module folder contributes every .cpp below it; new files need no edit here.
function(quorvel_collect_sources out_var)
  set(result "")
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    list(APPEND result ${found})
  endforeach()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()
