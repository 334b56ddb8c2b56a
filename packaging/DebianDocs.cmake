# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) once the components are installed
# (and stripped) into its staging folders, before the packages are made:
# every package gets /usr/share/doc/PACKAGE/copyright and
# changelog.Debian.gz, as Debian's policy asks, and its lintian overrides,
# and the folder of each the shlibs line of libornavel-fc0;
# the programs and libraries lose the compiler's .comment and .note sections
# as with Debian's own dh_strip; the pkg-config file gets the prefix /usr.
# A `cmake --install` does none of this.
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
  set(shlibdeps "${CPACK_DEBIAN_${upper}_PACKAGE_SHLIBDEPS}")
  if(NOT DEFINED CPACK_DEBIAN_${upper}_PACKAGE_SHLIBDEPS)
    set(shlibdeps "${CPACK_DEBIAN_PACKAGE_SHLIBDEPS}")
  endif()
  if(ORNAVEL_FC_SHLIBS AND shlibdeps)
    # Read by dpkg-shlibdeps, which cpack runs in this folder (and removes
    # debian/ after it): the package libornavel-fc.so.0 comes in.
    file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/${component}/debian/shlibs.local"
         "${ORNAVEL_FC_SHLIBS}\n")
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

# libornavel-fc-dev's pkg-config file names the system's prefix as it is
# (prefix=/usr, not found from where the file lies), so that pkg-config
# knows its folders for the system's and gives no -I or -L for them.
file(GLOB_RECURSE pcFiles "${CPACK_TEMPORARY_DIRECTORY}/ornavel-fc.pc")
foreach(pc ${pcFiles})
  file(READ "${pc}" text)
  string(REGEX REPLACE "(^|\n)prefix=[^\n]*" "\\1prefix=${CPACK_PACKAGING_INSTALL_PREFIX}" text
         "${text}")
  file(WRITE "${pc}" "${text}")
endforeach()

# libornavel-fc0's symbols file, from the exports of the library staged for
# it: every symbol with the release its version node came with, ORNAVEL_FC_0
# the first (0.1.0), ORNAVEL_FC_0.N release 0.N.0.
list(FIND CPACK_COMPONENTS_ALL libornavel-fc0 libraryComponent)
if(ORNAVEL_FC_SYMBOLS AND libraryComponent GREATER -1)
  file(GLOB_RECURSE library
       "${CPACK_TEMPORARY_DIRECTORY}/libornavel-fc0${CPACK_PACKAGING_INSTALL_PREFIX}/lib/*/libornavel-fc.so.0")
  if(NOT library)
    message(FATAL_ERROR "DebianDocs.cmake: libornavel-fc.so.0 is not staged for libornavel-fc0")
  endif()
  execute_process(COMMAND "${CPACK_NM}" -D --defined-only ${library} OUTPUT_VARIABLE exports
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "DebianDocs.cmake: nm failed on ${library}")
  endif()
  # The symbols, and the version nodes themselves (as "NODE@NODE").
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*@@?ORNAVEL_FC_0(\\.[0-9]+)?\n" names "${exports}")
  string(REGEX MATCHALL " A ORNAVEL_FC_0(\\.[0-9]+)?\n" nodes "${exports}")
  foreach(node ${nodes})
    string(REGEX REPLACE "^ A (.*)\n$" "\\1@\\1" node "${node}")
    list(APPEND names "${node}")
  endforeach()
  set(lines "")
  foreach(name ${names})
    string(STRIP "${name}" name)
    string(REGEX REPLACE "^.*@@?(ORNAVEL_FC_0(\\.[0-9]+)?)$" "\\1" node "${name}")
    string(REGEX REPLACE "@@?ORNAVEL_FC_0(\\.[0-9]+)?$" "" name "${name}")
    if(node STREQUAL "ORNAVEL_FC_0")
      set(since 0.1.0)
    else()
      string(REGEX REPLACE "^ORNAVEL_FC_0\\.([0-9]+)$" "0.\\1.0" since "${node}")
    endif()
    list(APPEND lines " ${name}@${node} ${since}")
  endforeach()
  list(SORT lines)
  list(REMOVE_DUPLICATES lines)
  list(JOIN lines "\n" lines)
  file(WRITE "${ORNAVEL_FC_SYMBOLS}" "libornavel-fc.so.0 libornavel-fc0 #MINVER#\n"
       "* Build-Depends-Package: libornavel-fc-dev\n${lines}\n")
endif()
