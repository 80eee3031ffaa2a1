# The libraries d88info uses, each optional: iconv for Shift_JIS disk names (the C library's;
# Windows has its own converter), zlib for the CRC32, nettle for the SHA-1, expat for the
# software lists and DAT files, libarchive for archives. What a machine lacks is left out
# with a notice: the report then shows the name escaped only, gives null for that digest, or
# d88info refuses --softlist and --dat, or takes an archive as the file it is. Each can be
# left out on purpose too, with -DCMAKE_DISABLE_FIND_PACKAGE_<ZLIB|Nettle|EXPAT|LibArchive>=ON.
list(APPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake)
set(d88info_missing "")

if(NOT WIN32)
  find_package(Iconv QUIET)
  if(Iconv_FOUND)
    target_link_libraries(d88info_report PRIVATE Iconv::Iconv)
    target_compile_definitions(d88info_report PRIVATE TASVEK_HAVE_ICONV)
  else()
    list(APPEND d88info_missing "iconv (Shift_JIS disk names)")
  endif()
endif()

find_package(ZLIB QUIET)
if(ZLIB_FOUND)
  target_link_libraries(d88info_report PRIVATE ZLIB::ZLIB)
  target_compile_definitions(d88info_report PRIVATE TASVEK_HAVE_ZLIB)
else()
  list(APPEND d88info_missing "zlib (the CRC32, Debian's zlib1g-dev)")
endif()

find_package(Nettle QUIET)
if(Nettle_FOUND)
  target_link_libraries(d88info_report PRIVATE Nettle::Nettle)
  target_compile_definitions(d88info_report PRIVATE TASVEK_HAVE_NETTLE)
else()
  list(APPEND d88info_missing "nettle (the SHA-1, Debian's nettle-dev)")
endif()

find_package(EXPAT QUIET)
if(EXPAT_FOUND)
  target_link_libraries(d88info_report PRIVATE EXPAT::EXPAT)
  target_compile_definitions(d88info_report PRIVATE TASVEK_HAVE_EXPAT)
else()
  list(APPEND d88info_missing "expat (the lists of known dumps, Debian's libexpat1-dev)")
endif()

find_package(LibArchive QUIET)
if(LibArchive_FOUND)
  target_link_libraries(d88info_report PRIVATE LibArchive::LibArchive)
  target_compile_definitions(d88info_report PRIVATE TASVEK_HAVE_LIBARCHIVE)
else()
  list(APPEND d88info_missing "libarchive (archives, Debian's libarchive-dev)")
endif()

if(d88info_missing)
  list(JOIN d88info_missing ", " d88info_missing_text)
  message(NOTICE "d88info is built without ${d88info_missing_text}. To have them, install "
                 "them and configure again.")
endif()
