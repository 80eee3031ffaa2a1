# The libraries the reports use, each optional: iconv for Shift_JIS disk names (the C
# library's; Windows has its own converter), zlib for the CRC32, nettle for the SHA-1, expat
# for the software lists and DAT files, libarchive for archives. What a machine lacks is left
# out with a notice: the report then shows the name escaped only, gives null for that digest,
# or d88info refuses --softlist and --dat, or takes an archive as the file it is. Each can be
# left out on purpose too, with -DCMAKE_DISABLE_FIND_PACKAGE_<ZLIB|Nettle|EXPAT|LibArchive>=ON.
include_guard(GLOBAL)
list(APPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake)

# Links LIBRARY with the library that find_package(PACKAGE) finds as TARGET, its code built in
# under DEFINITION; else gives notice that WHAT (the library and what it gives) is left out.
function(d88info_optional_library library package target definition what)
  find_package(${package} QUIET)
  if(${package}_FOUND)
    target_link_libraries(${library} PRIVATE ${target})
    target_compile_definitions(${library} PRIVATE ${definition})
  else()
    message(NOTICE "d88info is built without ${what}. To have it, install it and configure "
                   "again.")
  endif()
endfunction()
