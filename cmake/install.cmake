# cmake --install: the two commands in bin/, their man pages in share/man/man1/.
include(GNUInstallDirs)
install(TARGETS tasvek d88info RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/tasvek.1 ${PROJECT_SOURCE_DIR}/man/d88info.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
