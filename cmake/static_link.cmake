# Static linking of the command. tasvek runs for about a millisecond, and a dynamically linked
# C++ program spends most of that in the dynamic loader, mapping and relocating libstdc++,
# libm, libgcc_s and libc. Linked statically it carries only the part of libc it calls.
# Where the toolchain cannot link statically (no static libc, or a sanitizer given in
# CMAKE_CXX_FLAGS or by TASVEK_SANITIZE or TASVEK_FUZZ), with a shared reader library, for a Debian package
# (which links against the system's shared libraries), or with TASVEK_STATIC_LINK=OFF, the
# command is linked as usual.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_LINK_OPTIONS -static)
check_cxx_source_compiles("int main() { return 0; }" TASVEK_CAN_LINK_STATIC)
unset(CMAKE_REQUIRED_LINK_OPTIONS)

function(tasvek_link_static target)
  if(TASVEK_STATIC_LINK AND TASVEK_CAN_LINK_STATIC AND NOT TASVEK_SANITIZE AND NOT TASVEK_FUZZ
     AND NOT BUILD_SHARED_LIBS AND NOT TASVEK_DEBIAN_PACKAGE)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

# The same for a command that also links system libraries (zlib, nettle, expat; libarchive
# when d88info meets an archive): libstdc++ and libgcc, the largest part of the dynamic loader's
# work at start-up, linked in, and those system libraries whose static archives are found
# (cmake/d88info_libraries.cmake); the C library stays shared, for libarchive's sake. Under the
# same conditions, and not for Windows, whose libraries are left as they are.
if(TASVEK_STATIC_LINK AND TASVEK_CAN_LINK_STATIC AND NOT TASVEK_SANITIZE AND NOT TASVEK_FUZZ
   AND NOT BUILD_SHARED_LIBS AND NOT TASVEK_DEBIAN_PACKAGE
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(TASVEK_LINK_RUNTIME_STATIC ON)
else()
  set(TASVEK_LINK_RUNTIME_STATIC OFF)
endif()

function(tasvek_link_runtime_static target)
  if(TASVEK_LINK_RUNTIME_STATIC)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
