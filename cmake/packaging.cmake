# cpack: from a Linux build a .tar.gz of the whole install; from a build configured with
# -DTASVEK_DEBIAN_PACKAGE=ON the .deb packages tasvek (runtime) and libd88reader-dev
# (development); from a Windows build a .zip with tasvek.exe, d88info.exe, d88diff.exe,
# d88put.exe, README and LICENSE.
# The packages land in the build tree.
if(NOT TASVEK_INSTALL)
  return()
endif()

set(CPACK_PACKAGE_NAME tasvek)
set(CPACK_PACKAGE_VENDOR "the tasvek authors")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
# The pkg-config file is written with the prefix it is installed under, so the packages hold
# the files as installed under a prefix, /usr for a .deb and CMAKE_INSTALL_PREFIX for an
# archive, which is unpacked with tar -C /.
set(CPACK_SET_DESTDIR ON)
set(CPACK_COMPONENTS_ALL runtime development)

if(NOT TASVEK_DEBIAN_PACKAGE)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cut PROG, OP and CAST out of D88 floppy disk images")
endif()
if(WIN32)
  # Unpacked anywhere: a folder tasvek-VERSION-win64 with the programs and their documents.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SET_DESTDIR OFF)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL runtime)
elseif(TASVEK_DEBIAN_PACKAGE)
  # The first line of each description is the package's summary.
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TASVEK_PACKAGE_CONTACT})
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME tasvek)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
  set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "cut PROG, OP and CAST out of D88 floppy disk images
tasvek cuts three files, PROG, OP and CAST, out of the first disk of a D88
floppy disk image, each a run of sectors found by sector ID. d88info shows
what an image holds: its disks, the sector IDs of every track, and what
tasvek will cut from it. d88diff compares two images sector by sector and
tells whether the three files come out the same from both. d88put puts
changed files back into a copy of the image, into the very sectors tasvek
cut them from. All four read damaged and truncated images safely.")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libd88reader-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "reader of D88 floppy disk images (development files)
D88Reader finds the disks of a D88 image file and reads their sectors by
sector ID, singly or as runs across tracks; every field of the image is
checked before use. This package holds the static library, the headers
<d88/d88_reader.h> and <d88/d88_layout.h>, the CMake package D88Reader and
the pkg-config file d88reader.pc.")
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
endif()

include(CPack)
