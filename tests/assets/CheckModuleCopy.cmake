# Assembles the music source afresh and compares it with the checked-in copy.
execute_process(COMMAND "${FCTOOL}" asm "${SOURCE}" -o "${SCRATCH}" --no-names
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${SOURCE} does not assemble (${result}):\n${errors}")
endif()
if(NOT EXISTS "${COPY}")
  message(FATAL_ERROR "${COPY} is missing")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCRATCH}" "${COPY}"
                RESULT_VARIABLE different)
file(REMOVE "${SCRATCH}")
if(different)
  message(FATAL_ERROR "${COPY} differs from what ${SOURCE} assembles to")
endif()
