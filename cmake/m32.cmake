# Toolchain file of the 32-bit x86 tree: the host's gcc with -m32 (Debian's
# gcc-multilib/g++-multilib) against the i386 libraries of Debian's multiarch
# folders (zlib1g-dev:i386, libudev-dev:i386).
#   cmake -B build-m32 -DCMAKE_TOOLCHAIN_FILE=cmake/m32.cmake -DJOV_M32=ON
# SSE2 arithmetic instead of the x87 unit: x87 keeps 80-bit intermediates,
# so ties and roundings (nearest sample, halves) could come out differently
# from the 64-bit build. With SSE2 every double is a double, on both builds.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Libraries and pkg-config files from the i386 multiarch folders only, so an
# amd64 library is never picked up by mistake.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(FIND_LIBRARY_USE_LIB64_PATHS OFF)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
