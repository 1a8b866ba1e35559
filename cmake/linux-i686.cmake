# 32-bit Linux build of the portable code, compiled as the shipped 32-bit saver is (GCC,
# i686, SSE2 arithmetic) and linked statically, so that its tests run on this 64-bit-only
# kernel under qemu-i386 with no 32-bit system libraries installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LUMADEX_TRIPLET i686-linux-gnu)
set(CMAKE_C_COMPILER ${LUMADEX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LUMADEX_TRIPLET}-g++)
if(DEFINED ENV{LUMADEX_DEPS})
  set(_deps "$ENV{LUMADEX_DEPS}")
else()
  set(_deps "$ENV{HOME}/.cache/lumadex-deps")
endif()
set(CMAKE_FIND_ROOT_PATH "${_deps}/${LUMADEX_TRIPLET}" /usr/${LUMADEX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Every program that CTest or the build runs goes through qemu-i386. Its CPU is an
# SSE2-era one (no SSSE3, no AVX), so code that picks its path at run time (libjpeg-turbo's
# SIMD) takes the one an old machine would; its stack is the 2 MiB that the saver's main
# thread gets on Windows (MinGW's default reserve). The C library's iconv, linked
# statically, still loads its code-page converters (GBK) as shared objects at run time:
# those of Debian's 32-bit C library (package libc6-i386).
find_program(LUMADEX_QEMU_I386 qemu-i386 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${LUMADEX_QEMU_I386};-cpu;qemu32;-s;2097152;-E;GCONV_PATH=/usr/lib32/gconv")
