# Runs at install time: writes the desktop entry with the prefix given to `cmake --install`
# (a configure-time prefix would name the wrong program after `--prefix`). Expects
# KESTRINE_DESKTOP_TEMPLATE, KESTRINE_DESKTOP_STAGE and KESTRINE_BINDIR.
set(exe "${CMAKE_INSTALL_PREFIX}/${KESTRINE_BINDIR}/kestrine")
if(NOT IS_ABSOLUTE "${exe}")
  get_filename_component(exe "${exe}" ABSOLUTE)
endif()
# The same quoting as the program's autostart entry; paths that launchers refuse stop the install.
if(exe MATCHES "[%\\\\\t\r\n]")
  message(FATAL_ERROR "The install prefix \"${CMAKE_INSTALL_PREFIX}\" holds %, \\ or a control character, "
                      "which desktop launchers refuse")
endif()
string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" quoted "${exe}")
set(KESTRINE_EXEC "\"${quoted}\"")
file(MAKE_DIRECTORY "${KESTRINE_DESKTOP_STAGE}")
configure_file("${KESTRINE_DESKTOP_TEMPLATE}" "${KESTRINE_DESKTOP_STAGE}/kestrine.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     FILES "${KESTRINE_DESKTOP_STAGE}/kestrine.desktop")
