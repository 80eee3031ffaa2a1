# A toolchain file states what its target is: the byte order (TASVEK_TARGET_BYTE_ORDER) and the
# pointer size in bytes (TASVEK_TARGET_POINTER_SIZE). Configuring stops when the compiler builds
# for something else, so that a build that quietly used another compiler is never taken for a
# build for that host, with its tests or without.
if(TASVEK_TARGET_BYTE_ORDER AND NOT TASVEK_TARGET_BYTE_ORDER STREQUAL CMAKE_CXX_BYTE_ORDER)
  message(FATAL_ERROR "The toolchain is for a ${TASVEK_TARGET_BYTE_ORDER} target, but "
                      "${CMAKE_CXX_COMPILER} compiles for '${CMAKE_CXX_BYTE_ORDER}'.")
endif()
if(TASVEK_TARGET_POINTER_SIZE AND NOT TASVEK_TARGET_POINTER_SIZE EQUAL CMAKE_SIZEOF_VOID_P)
  message(FATAL_ERROR "The toolchain is for a target with ${TASVEK_TARGET_POINTER_SIZE}-byte "
                      "pointers, but ${CMAKE_CXX_COMPILER} compiles for "
                      "${CMAKE_SIZEOF_VOID_P}-byte ones.")
endif()
