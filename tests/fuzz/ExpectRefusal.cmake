# cmake -DPROGRAM=<program> -DARGUMENT=<argument> -DMESSAGE=<regular expression> -P ExpectRefusal.cmake
# Passes only when the program refuses: it exits with status 1 (not 0, not a
# crash) and says why in words that match MESSAGE. ctest's
# PASS_REGULAR_EXPRESSION alone would ignore the exit status.
execute_process(COMMAND "${PROGRAM}" "${ARGUMENT}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "1")
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENT} ended with status ${status}, not 1:\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${MESSAGE}")
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENT} did not say \"${MESSAGE}\":\n${out}${err}")
endif()
message(STATUS "refused with status 1: ${err}")
