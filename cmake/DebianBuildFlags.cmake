# The compile and link flags a Debian package is built with: dpkg-buildflags
# with every hardening feature (DEB_BUILD_MAINT_OPTIONS=hardening=+all), its
# CPPFLAGS folded into the C and C++ flags (CMake does not read CPPFLAGS),
# and the build's and the source's folders mapped away in what the compiler
# writes (-ffile-prefix-map), so that two builds in different folders give
# the same bytes. Included by the top CMakeLists.txt when
# ORNAVEL_DEBIAN_BUILD_FLAGS is on (the `package` preset).
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(FATAL_ERROR "ORNAVEL_DEBIAN_BUILD_FLAGS needs dpkg-buildflags (the package dpkg-dev)")
endif()

function(ornavel_dpkg_flags name variable)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DPKG_BUILDFLAGS} --get ${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${name} failed")
  endif()
  # dpkg maps the folder it runs in; the folders are mapped below instead.
  string(REGEX REPLACE "-ffile-prefix-map=[^ ]*" "" flags "${flags}")
  string(REGEX REPLACE "-fdebug-prefix-map=[^ ]*" "" flags "${flags}")
  string(REGEX REPLACE " +" " " flags "${flags}")
  string(STRIP "${flags}" flags)
  set(${variable} "${flags}" PARENT_SCOPE)
endfunction()

ornavel_dpkg_flags(CPPFLAGS debCppFlags)
ornavel_dpkg_flags(CFLAGS debCFlags)
ornavel_dpkg_flags(CXXFLAGS debCxxFlags)
ornavel_dpkg_flags(LDFLAGS debLdFlags)
# The build folder last: GCC takes the last map that matches, and the build
# folder may lie inside the source folder.
set(prefixMaps "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
string(APPEND CMAKE_C_FLAGS " ${debCppFlags} ${debCFlags} ${prefixMaps}")
string(APPEND CMAKE_CXX_FLAGS " ${debCppFlags} ${debCxxFlags} ${prefixMaps}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${debLdFlags}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${debLdFlags}")
string(APPEND CMAKE_MODULE_LINKER_FLAGS " ${debLdFlags}")
message(STATUS "Debian build flags: ${debCppFlags} ${debCxxFlags} / ${debLdFlags}")
