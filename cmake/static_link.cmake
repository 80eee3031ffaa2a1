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

# d88info and d88diff load libraries of their own (zlib, nettle, expat, and libarchive when an
# archive is met), so they keep the dynamic loader; the C++ runtime, the largest part of its
# work at start-up, is linked in, under the same conditions as tasvek's static link.
function(tasvek_link_runtime_static target)
  if(TASVEK_STATIC_LINK AND TASVEK_CAN_LINK_STATIC AND NOT TASVEK_SANITIZE AND NOT TASVEK_FUZZ
     AND NOT BUILD_SHARED_LIBS AND NOT TASVEK_DEBIAN_PACKAGE
     AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
