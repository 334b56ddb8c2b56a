# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) once the components are installed
# (and stripped) into its staging folders, before the packages are made:
# every package gets /usr/share/doc/PACKAGE/copyright and
# changelog.Debian.gz, as Debian's policy asks, and its lintian overrides;
# the programs and libraries lose the compiler's .comment and .note sections
# as with Debian's own dh_strip. A `cmake --install` does none of this.
foreach(component ${CPACK_COMPONENTS_ALL})
  string(TOUPPER "${component}" upper)
  set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  if(NOT package)
    set(package "${CPACK_PACKAGE_NAME}-${component}")
  endif()
  set(root "${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}")
  if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}/${component}")
    message(FATAL_ERROR "DebianDocs.cmake: no staging folder for the component '${component}' "
                        "in ${CPACK_TEMPORARY_DIRECTORY}")
  endif()
  file(MAKE_DIRECTORY "${root}/${ORNAVEL_DOC_ROOT}/${package}")
  file(COPY ${ORNAVEL_DEBIAN_DOCS} DESTINATION "${root}/${ORNAVEL_DOC_ROOT}/${package}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  set(overrides "${ORNAVEL_LINTIAN_OVERRIDES}/${package}")
  if(EXISTS "${overrides}")
    file(COPY "${overrides}" DESTINATION "${root}/share/lintian/overrides"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  file(GLOB_RECURSE objects "${root}/bin/*" "${root}/lib/*.so*" "${root}/lib/*/*.so*")
  foreach(object ${objects})
    if(IS_SYMLINK "${object}" OR IS_DIRECTORY "${object}")
      continue()
    endif()
    file(READ "${object}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46" AND CPACK_OBJCOPY)
      execute_process(COMMAND "${CPACK_OBJCOPY}" --remove-section=.comment --remove-section=.note
                              "${object}" RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "DebianDocs.cmake: objcopy failed on ${object}")
      endif()
    endif()
  endforeach()
endforeach()
