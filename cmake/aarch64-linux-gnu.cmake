# Cross build for 64-bit ARM Linux (a Raspberry Pi 3, 4 or 5 with a 64-bit system) with
# Debian's cross compiler (g++-aarch64-linux-gnu). The built tests run on this machine
# under qemu-user, which finds the target's C and C++ libraries in the cross sysroot.
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake -DNIVALIS_SUBSYSTEMS=server
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The cross toolchain's own libraries live in /usr/aarch64-linux-gnu; Debian's arm64
# library packages (multiarch, libfoo-dev:arm64) and header-only ones under /usr.
set(NIVALIS_CROSS_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${NIVALIS_CROSS_SYSROOT} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Libraries of Debian's arm64 packages (multiarch: libmosquitto1:arm64 and what it needs,
# libc6:arm64 among them) sit beside the cross toolchain's. Its own C library must come
# first, to match its dynamic loader; the emulated loader would otherwise take the newer
# multiarch one through the machine's ld.so.cache and hang or fail.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${NIVALIS_CROSS_SYSROOT}
    -E LD_LIBRARY_PATH=${NIVALIS_CROSS_SYSROOT}/lib:/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})

# The Debian architecture name, for the package file name.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
