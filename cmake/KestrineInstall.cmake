# What `cmake --install` puts in place: the program, its desktop entry and its icons in the hicolor
# theme. Nothing goes to /etc/xdg/autostart: the program writes the user's own autostart entry.
include(GNUInstallDirs)

install(TARGETS kestrine RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(CODE "
  set(KESTRINE_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/assets/desktop/kestrine.desktop.in\")
  set(KESTRINE_DESKTOP_STAGE \"${PROJECT_BINARY_DIR}/desktop-entry\")
  set(KESTRINE_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake)

foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/hicolor/${size}x${size}/kestrine.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/kestrine.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
