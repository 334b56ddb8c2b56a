# The manual pages and the shell completions, included by packaging/
# CMakeLists.txt: ornavel(1), ornavel-capture(1) and fctool(1) made by
# help2man from the programs' own --help (fctool(1) with every command's);
# fcasm(5) made by lowdown from docs/fcasm.md; and the bash, zsh and fish
# completions made by helpdoc.py from the same --help texts. Each output is
# added to desktopOutputs, which the caller builds.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
find_program(LOWDOWN lowdown)
find_package(Python3 COMPONENTS Interpreter)
set(helpdoc ${CMAKE_CURRENT_SOURCE_DIR}/helpdoc.py)

# ornavel_manual(PROGRAM "what it is" INCLUDE [COMMANDS])
function(ornavel_manual program summary include)
  configure_file(${include} ${gen}/man/${program}.h2m @ONLY)
  set(h2m ${gen}/man/${program}.h2m)
  set(prepare)
  if(ARGN STREQUAL "COMMANDS")
    # Each command's --help as a section of its own.
    set(prepare COMMAND Python3::Interpreter ${helpdoc} man-commands $<TARGET_FILE:${program}>
                        ${gen}/man/${program}.commands.h2m ${h2m})
    set(h2m ${gen}/man/${program}.commands.h2m)
  endif()
  set(page ${gen}/man/${program}.1)
  add_custom_command(OUTPUT ${page}.gz
    ${prepare}
    COMMAND ${withDate} ${HELP2MAN} --no-info --section=1 --name=${summary}
            --version-string=${PROJECT_VERSION} --include=${h2m} --output=${page}
            $<TARGET_FILE:${program}>
    COMMAND Python3::Interpreter ${helpdoc} man-finish ${page}
    COMMAND ${GZIP} -9nf ${page}
    DEPENDS ${program} ${gen}/man/${program}.h2m ${helpdoc}
    COMMENT "Writing the manual page ${program}(1)"
    VERBATIM)
  set(desktopOutputs ${desktopOutputs} ${page}.gz PARENT_SCOPE)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${ORNAVEL_COMPONENT})
endfunction()

# The language of fctool asm and dis, from its document.
function(ornavel_language_manual)
  set(page ${gen}/man/fcasm.5)
  set(source ${CMAKE_SOURCE_DIR}/docs/fcasm.md)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND Python3::Interpreter ${helpdoc} markdown-page ${source} ${gen}/man/fcasm.md fcasm
            "the text form of a Future Composer module, read by fctool asm"
            "fctool(1), ornavel(1), ornavel-capture(1)"
    COMMAND ${LOWDOWN} -s -Tman -M title=fcasm -M section=5 -M date=${ORNAVEL_RELEASE_DATE}
            "-M source=Ornavel ${PROJECT_VERSION}" -o ${page} ${gen}/man/fcasm.md
    COMMAND Python3::Interpreter ${helpdoc} man-finish ${page}
    COMMAND ${GZIP} -9nf ${page}
    DEPENDS ${source} ${helpdoc}
    COMMENT "Writing the manual page fcasm(5)"
    VERBATIM)
  set(desktopOutputs ${desktopOutputs} ${page}.gz PARENT_SCOPE)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man5 COMPONENT ${ORNAVEL_COMPONENT})
endfunction()

# Where each shell looks for the completions its vendors install.
set(ORNAVEL_COMPLETION_DIR_bash ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
set(ORNAVEL_COMPLETION_DIR_zsh ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
set(ORNAVEL_COMPLETION_DIR_fish ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

function(ornavel_completion program)
  foreach(shell bash zsh fish)
    if(shell STREQUAL "zsh")
      set(script ${gen}/completions/zsh/_${program})
    elseif(shell STREQUAL "fish")
      set(script ${gen}/completions/fish/${program}.fish)
    else()
      set(script ${gen}/completions/bash/${program})
    endif()
    add_custom_command(OUTPUT ${script}
      COMMAND Python3::Interpreter ${helpdoc} completion-for ${shell} ${script}
              $<TARGET_FILE:${program}>
      DEPENDS ${program} ${helpdoc}
      COMMENT "Writing the ${shell} completion for ${program}"
      VERBATIM)
    list(APPEND desktopOutputs ${script})
    install(FILES ${script} DESTINATION ${ORNAVEL_COMPLETION_DIR_${shell}}
            COMPONENT ${ORNAVEL_COMPONENT})
  endforeach()
  set(desktopOutputs ${desktopOutputs} PARENT_SCOPE)
endfunction()

if(HELP2MAN AND GZIP AND Python3_FOUND)
  if(TARGET ornavel)
    ornavel_manual(ornavel "a small audio-visual intro with Future Composer music"
                   ${CMAKE_CURRENT_SOURCE_DIR}/ornavel.h2m.in)
  endif()
  if(TARGET ornavel-capture)
    ornavel_manual(ornavel-capture "record the intro frame-exact as pictures and sound"
                   ${CMAKE_CURRENT_SOURCE_DIR}/ornavel-capture.h2m.in)
  endif()
  if(TARGET fctool)
    ornavel_manual(fctool "show, play, render, disassemble and assemble Future Composer modules"
                   ${CMAKE_CURRENT_SOURCE_DIR}/fctool.h2m.in COMMANDS)
  endif()
else()
  ornavel_left_out("No manual pages: help2man, gzip or python3 is missing")
endif()
if(LOWDOWN AND GZIP AND Python3_FOUND)
  ornavel_language_manual()
else()
  ornavel_left_out("No fcasm(5): lowdown, gzip or python3 is missing (scripts/install-deps)")
endif()
if(Python3_FOUND)
  foreach(program fctool ornavel-capture ornavel)
    if(TARGET ${program})
      ornavel_completion(${program})
    endif()
  endforeach()
else()
  ornavel_left_out("No shell completions: python3 is missing")
endif()
