# The libraries the reports use, each optional: iconv for Shift_JIS disk names (the C
# library's; Windows has its own converter; the browser page takes ICU's, as emscripten's C
# library has no code page 932), zlib for the CRC32, nettle for the SHA-1, expat
# for the software lists and DAT files, libarchive for archives. What a machine lacks is left
# out with a notice: the report then shows the name escaped only, gives null for that digest,
# or d88info refuses --softlist and --dat, or takes an archive as the file it is. Each can be
# left out on purpose too, with -DCMAKE_DISABLE_FIND_PACKAGE_<ZLIB|Nettle|EXPAT|LibArchive>=ON.
include_guard(GLOBAL)
list(APPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake)

# The static archive that lies beside the shared library that the imported TARGET names
# (libz.a beside libz.so), in OUT; empty when there is none.
function(d88info_static_archive target out)
  set(${out} "" PARENT_SCOPE)
  foreach(property IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE)
    get_target_property(location ${target} ${property})
    if(location)
      break()
    endif()
  endforeach()
  if(NOT location OR NOT location MATCHES "\\.so(\\.|$)")
    return()
  endif()
  get_filename_component(folder "${location}" DIRECTORY)
  get_filename_component(stem "${location}" NAME_WE)
  if(EXISTS "${folder}/${stem}.a")
    set(${out} "${folder}/${stem}.a" PARENT_SCOPE)
  endif()
endfunction()

# Links LIBRARY with the library that find_package(PACKAGE) finds as TARGET (or a list of
# them, for the COMPONENTS asked for), its code built in under DEFINITION; else gives notice
# that WHAT (the library and what it gives) is left out.
# Given STATIC, where the commands carry their C++ runtime (TASVEK_LINK_RUNTIME_STATIC, not on
# Windows), the library's static archive is linked when there is one: each shared library
# costs every run of d88info the dynamic loader's mapping and relocating it, about a tenth of
# a millisecond. Only for a library that needs no other (libarchive's archive would need
# theirs, which not every system has).
function(d88info_optional_library library package target definition what)
  cmake_parse_arguments(PARSE_ARGV 5 option "STATIC" "" "COMPONENTS")
  if(option_COMPONENTS)
    find_package(${package} QUIET COMPONENTS ${option_COMPONENTS})
  else()
    find_package(${package} QUIET)
  endif()
  if(NOT ${package}_FOUND)
    message(NOTICE "d88info is built without ${what}. To have it, install it and configure "
                   "again.")
    return()
  endif()
  target_compile_definitions(${library} PRIVATE ${definition})
  set(archive "")
  if(option_STATIC AND TASVEK_LINK_RUNTIME_STATIC AND NOT WIN32)
    d88info_static_archive(${target} archive)
  endif()
  if(archive)
    target_link_libraries(${library} PRIVATE "${archive}")
    target_include_directories(${library} PRIVATE
                               $<TARGET_PROPERTY:${target},INTERFACE_INCLUDE_DIRECTORIES>)
  else()
    target_link_libraries(${library} PRIVATE ${target})
  endif()
endfunction()
