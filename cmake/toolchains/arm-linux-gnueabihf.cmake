# 32-bit ARM Linux, hard-float (armhf), with Debian's cross compiler
# (g++-arm-linux-gnueabihf): long and off_t are 32 bits there unless a file asks for 64-bit
# offsets, so images past 2 and 4 GiB show whether positions are held in 64 bits. The programs
# run under qemu-user, which must be named because binfmt is not assumed:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)

# Stated here rather than taken from the compiler, so that a build that quietly used another
# compiler cannot agree with itself.
set(TASVEK_TARGET_BYTE_ORDER LITTLE_ENDIAN)
set(TASVEK_TARGET_POINTER_SIZE 4)
