# The libraries d88info uses, each optional: iconv for Shift_JIS disk names (the C library's;
# Windows has its own converter), zlib for the CRC32, nettle for the SHA-1, expat for the
# software lists and DAT files, libarchive for archives. What a machine lacks is left out
# with a notice: the report then shows the name escaped only, gives null for that digest, or
# d88info refuses --softlist and --dat, or takes an archive as the file it is. Each can be
# left out on purpose too, with -DCMAKE_DISABLE_FIND_PACKAGE_<ZLIB|Nettle|EXPAT|LibArchive>=ON.
list(APPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake)
set(d88info_missing "")

# Links the report with the library that find_package(PACKAGE) finds as TARGET, its code
# built in under DEFINITION; else adds WHAT (the library and what it gives) to the missing.
function(d88info_optional_library package target definition what)
  find_package(${package} QUIET)
  if(${package}_FOUND)
    target_link_libraries(d88info_report PRIVATE ${target})
    target_compile_definitions(d88info_report PRIVATE ${definition})
  else()
    set(d88info_missing ${d88info_missing} "${what}" PARENT_SCOPE)
  endif()
endfunction()

if(NOT WIN32)
  d88info_optional_library(Iconv Iconv::Iconv TASVEK_HAVE_ICONV "iconv (Shift_JIS disk names)")
endif()
d88info_optional_library(ZLIB ZLIB::ZLIB TASVEK_HAVE_ZLIB "zlib (the CRC32, Debian's zlib1g-dev)")
d88info_optional_library(Nettle Nettle::Nettle TASVEK_HAVE_NETTLE
                         "nettle (the SHA-1, Debian's nettle-dev)")
d88info_optional_library(EXPAT EXPAT::EXPAT TASVEK_HAVE_EXPAT
                         "expat (the lists of known dumps, Debian's libexpat1-dev)")
d88info_optional_library(LibArchive LibArchive::LibArchive TASVEK_HAVE_LIBARCHIVE
                         "libarchive (archives, Debian's libarchive-dev)")

if(d88info_missing)
  list(JOIN d88info_missing ", " d88info_missing_text)
  message(NOTICE "d88info is built without ${d88info_missing_text}. To have them, install "
                 "them and configure again.")
endif()
