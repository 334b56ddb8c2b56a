# Runs gifenc on a source that has a fault and checks that it fails with the
# file and line in its message and leaves no output behind.
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${GIFENC}" "${SOURCE}" -o "${OUTPUT}"
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(result EQUAL 0)
  message(FATAL_ERROR "gifenc accepted ${SOURCE}")
endif()
if(NOT result EQUAL 2)
  message(FATAL_ERROR "gifenc gave exit code ${result}, not 2")
endif()
string(FIND "${errors}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "gifenc said '${errors}', which lacks '${EXPECT}'")
endif()
if(EXISTS "${OUTPUT}")
  message(FATAL_ERROR "gifenc left ${OUTPUT} behind")
endif()
