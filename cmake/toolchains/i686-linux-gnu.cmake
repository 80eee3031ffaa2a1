# 32-bit x86 Linux with Debian's cross compiler (g++-i686-linux-gnu): long and off_t are 32
# bits there unless a file asks for 64-bit offsets, so images past 2 and 4 GiB show whether
# positions are held in 64 bits. The programs run under qemu-user, which must be named because
# binfmt is not assumed:
#   cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked statically: under Debian 12's qemu-i386 the child of a fork in a dynamically linked
# program hangs before it can exec, and the command tests start tasvek that way. (Linking
# GoogleTest statically draws a warning about getaddrinfo, which the tests never call.)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -L /usr/i686-linux-gnu)

# Stated here rather than taken from the compiler, so that a build that quietly used another
# compiler cannot agree with itself.
set(TASVEK_TARGET_BYTE_ORDER LITTLE_ENDIAN)
set(TASVEK_TARGET_POINTER_SIZE 4)
