# cmake -P CheckSeeds.cmake <seed folder>...
# Fails naming every fuzz target whose seed folder is empty: such a target
# starts from nothing and rarely gets past its format's magic in a short run.
set(empty)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 3 ${last})
  set(folder "${CMAKE_ARGV${i}}")
  file(GLOB seeds "${folder}/*")
  if(NOT seeds)
    get_filename_component(reader "${folder}" NAME)
    list(APPEND empty ${reader})
  endif()
endforeach()
if(empty)
  message(FATAL_ERROR "fuzz targets without seeds (add them to tests/fuzz/make-seeds.py or SeedMaker.cpp): ${empty}")
endif()
math(EXPR count "${CMAKE_ARGC} - 3")
message(STATUS "${count} fuzz targets have seeds")
