# Assembles the built-in music with the small host fcasm (ASSEMBLER, called
# as "fcasm SRC -o OUT") or with fctool (FCTOOL, "fctool asm SRC -o OUT
# --no-names").
#
#   cmake -DASSEMBLER=fcasm|-DFCTOOL=fctool -DSOURCE=ornavel.fcs -DASSEMBLED=module.assembled.fc
#         -DOUTPUT=module.fc [-DFALLBACK=built/module.fc -DALLOW_FALLBACK=ON] -P BuildModule.cmake
#
# ASSEMBLED receives what fctool made and exists only when the source
# assembled. OUTPUT is the module the program embeds: the assembled one, or,
# when the source does not assemble and ALLOW_FALLBACK is on, the FALLBACK
# copy (with a warning). Without a fallback a failure stops the build. The
# module keeps no names (--no-names): the program embeds exactly the bytes
# the player reads. Warnings of the assembler are shown as build warnings.
cmake_minimum_required(VERSION 3.25)

if(DEFINED ASSEMBLER)
  set(assemble "${ASSEMBLER}" "${SOURCE}" -o "${ASSEMBLED}")
elseif(DEFINED FCTOOL)
  set(assemble "${FCTOOL}" asm "${SOURCE}" -o "${ASSEMBLED}" --no-names)
else()
  message(FATAL_ERROR "BuildModule.cmake: neither ASSEMBLER nor FCTOOL is set")
endif()
foreach(var SOURCE ASSEMBLED OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "BuildModule.cmake: ${var} is not set")
  endif()
endforeach()

file(REMOVE "${ASSEMBLED}")
execute_process(COMMAND ${assemble}
                RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_VARIABLE output)
if(result EQUAL 0 AND EXISTS "${ASSEMBLED}")
  string(STRIP "${errors}" warnings)
  if(warnings)
    message(WARNING "${warnings}")
  endif()
  file(COPY_FILE "${ASSEMBLED}" "${OUTPUT}" ONLY_IF_DIFFERENT)
  return()
endif()

file(REMOVE "${ASSEMBLED}")
string(STRIP "${errors}${output}" errors)
if(ALLOW_FALLBACK AND DEFINED FALLBACK AND EXISTS "${FALLBACK}")
  message(WARNING "${SOURCE} does not assemble yet, so the program gets the checked-in "
                  "${FALLBACK}:\n${errors}")
  file(COPY_FILE "${FALLBACK}" "${OUTPUT}" ONLY_IF_DIFFERENT)
  return()
endif()
message(FATAL_ERROR "${SOURCE} does not assemble (${result}):\n${errors}")
