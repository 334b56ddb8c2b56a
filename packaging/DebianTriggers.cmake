# Run by cpack (CPACK_POST_BUILD_SCRIPTS) once the packages are made. CPack
# writes a postinst and a postrm that call ldconfig into every package that
# holds a shared library in the linker's folders; Debian has the library's
# triggers file (activate-noawait ldconfig, shipped in the package's control
# files) do that instead, and lintian warns of the scripts. So the packages
# named in ORNAVEL_DEBIAN_TRIGGERED are made again without those two
# scripts, with dpkg-deb, from their own contents: the same files, owners,
# modes and time stamps (SOURCE_DATE_EPOCH), so the bytes are the same every
# time.
find_program(ORNAVEL_DPKG_DEB dpkg-deb REQUIRED)
foreach(deb ${CPACK_PACKAGE_FILES})
  get_filename_component(name "${deb}" NAME)
  string(REGEX REPLACE "_.*" "" package "${name}")
  list(FIND ORNAVEL_DEBIAN_TRIGGERED "${package}" triggered)
  if(triggered EQUAL -1)
    continue()
  endif()
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/retrigger/${package}")
  file(REMOVE_RECURSE "${tree}")
  get_filename_component(parent "${tree}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  execute_process(COMMAND "${ORNAVEL_DPKG_DEB}" --raw-extract "${deb}" "${tree}"
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "DebianTriggers.cmake: dpkg-deb --raw-extract ${deb}: ${error}")
  endif()
  foreach(script postinst postrm)
    if(EXISTS "${tree}/DEBIAN/${script}")
      file(READ "${tree}/DEBIAN/${script}" text)
      string(REGEX REPLACE "#[^\n]*\n" "" code "${text}")
      string(REGEX REPLACE "set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n]" ""
             code "${code}")
      if(NOT code STREQUAL "")
        message(FATAL_ERROR "DebianTriggers.cmake: ${package}'s ${script} does more than "
                            "ldconfig:\n${text}")
      endif()
      file(REMOVE "${tree}/DEBIAN/${script}")
    endif()
  endforeach()
  if(NOT EXISTS "${tree}/DEBIAN/triggers")
    message(FATAL_ERROR "DebianTriggers.cmake: ${package} has no triggers file")
  endif()
  execute_process(COMMAND "${ORNAVEL_DPKG_DEB}" --root-owner-group -Zgzip --build "${tree}" "${deb}"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "DebianTriggers.cmake: dpkg-deb --build ${deb}: ${error}")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
