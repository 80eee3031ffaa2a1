# cmake --install, in two components:
#   runtime      the commands in bin/, their man pages in share/man/man1/, README, LICENSE
#                and CHANGELOG.md in share/doc/tasvek/;
#   development  the reader's library in lib/, its public headers in include/d88/ (with the
#                generated d88reader_export.h), the CMake package in lib/cmake/D88Reader/ and
#                lib/pkgconfig/d88reader.pc.
# Inside another project nothing is installed unless it sets TASVEK_INSTALL.
if(NOT TASVEK_INSTALL)
  return()
endif()

if(WIN32)
  # The Windows zip: the programs and their documents side by side, no man pages.
  set(tasvek_bin_dir .)
  set(tasvek_doc_dir .)
else()
  set(tasvek_bin_dir ${CMAKE_INSTALL_BINDIR})
  set(tasvek_doc_dir ${CMAKE_INSTALL_DOCDIR})
endif()

install(TARGETS tasvek d88info d88diff d88put d88fs RUNTIME DESTINATION ${tasvek_bin_dir} COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${tasvek_doc_dir} COMPONENT runtime)
if(TASVEK_DEBIAN_PACKAGE)
  include(${PROJECT_SOURCE_DIR}/cmake/debian_files.cmake)
elseif(NOT WIN32)
  install(FILES ${TASVEK_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
endif()
if(NOT TASVEK_DEBIAN_PACKAGE)
  # A Debian package carries the licence in its copyright file.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${tasvek_doc_dir} COMPONENT runtime)
endif()

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/D88Reader)
install(TARGETS d88reader EXPORT D88ReaderTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
          NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${tasvek_bin_dir} COMPONENT runtime
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${D88READER_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/d88 COMPONENT development)
install(EXPORT D88ReaderTargets NAMESPACE D88Reader:: DESTINATION ${package_dir}
  COMPONENT development)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/D88ReaderConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/D88ReaderConfig.cmake
  ${PROJECT_BINARY_DIR}/D88ReaderConfigVersion.cmake
  DESTINATION ${package_dir} COMPONENT development)

# d88reader.pc is written when it is installed, so that it names the prefix it is installed
# under, also one given with cmake --install --prefix.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
    set(pc_${dir} ${CMAKE_INSTALL_${dir}})
    set(at_${dir} ${CMAKE_INSTALL_${dir}})
  else()
    set(pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    set(at_${dir} "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# A static reader's users compile its header with D88READER_STATIC_DEFINE, as the CMake
# package's target tells them too.
get_target_property(d88reader_type d88reader TYPE)
set(pc_cflags "")
if(d88reader_type STREQUAL "STATIC_LIBRARY")
  set(pc_cflags " -DD88READER_STATIC_DEFINE")
endif()
install(CODE "
  set(pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(pc_libdir [[${pc_LIBDIR}]])
  set(pc_includedir [[${pc_INCLUDEDIR}]])
  set(pc_version [[${PROJECT_VERSION}]])
  set(pc_cflags [[${pc_cflags}]])
  configure_file([[${PROJECT_SOURCE_DIR}/cmake/d88reader.pc.in]]
                 [[${PROJECT_BINARY_DIR}/pkgconfig/d88reader.pc]] @ONLY)
  file(INSTALL [[${PROJECT_BINARY_DIR}/pkgconfig/d88reader.pc]]
       DESTINATION \"${at_LIBDIR}/pkgconfig\")
" COMPONENT development)
