# Runs BuildModule.cmake with a stand-in for fctool and checks its outcome.
#   CASE=assembles  the stand-in succeeds: both outputs are its result
#   CASE=fallback   it fails and a fallback is allowed: the output is the
#                   checked-in copy, no assembled file, and a warning
#   CASE=fails      it fails without a fallback: the build step fails
set(dir "${WORK}/${CASE}")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${dir}/song.fcs" "the assembled module")
file(WRITE "${dir}/copy.fc" "the checked-in module")
if(CASE STREQUAL "assembles")
  set(tool "${COPYTOOL}")
else()
  set(tool "${FAILTOOL}")
endif()
set(allow ON)
if(CASE STREQUAL "fails")
  set(allow OFF)
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -DFCTOOL=${tool} -DSOURCE=${dir}/song.fcs
          -DASSEMBLED=${dir}/assembled.fc -DOUTPUT=${dir}/module.fc
          -DFALLBACK=${dir}/copy.fc -DALLOW_FALLBACK=${allow} -P "${SCRIPT}"
  RESULT_VARIABLE result ERROR_VARIABLE errors)

if(CASE STREQUAL "assembles")
  file(READ "${dir}/module.fc" module)
  file(READ "${dir}/assembled.fc" assembled)
  if(NOT result EQUAL 0 OR NOT module STREQUAL "the assembled module" OR
     NOT assembled STREQUAL "the assembled module")
    message(FATAL_ERROR "assembling went wrong: ${result} ${errors}")
  endif()
elseif(CASE STREQUAL "fallback")
  file(READ "${dir}/module.fc" module)
  if(NOT result EQUAL 0 OR NOT module STREQUAL "the checked-in module" OR
     EXISTS "${dir}/assembled.fc" OR NOT errors MATCHES "does[ \n]+not[ \n]+assemble[ \n]+yet")
    message(FATAL_ERROR "the fallback went wrong: ${result} ${errors}")
  endif()
else()
  if(result EQUAL 0 OR EXISTS "${dir}/module.fc" OR NOT errors MATCHES "does[ \n]+not[ \n]+assemble" OR
     NOT errors MATCHES "song.fcs:1:1: broken")
    message(FATAL_ERROR "a failure without a fallback passed: ${result} ${errors}")
  endif()
endif()
