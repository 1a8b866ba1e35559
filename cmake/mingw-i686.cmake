# Cross build for Windows with MinGW-w64 (i686). The posix thread model is used because
# GoogleTest needs std::mutex; everything is linked statically, so no runtime DLL ships.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LUMADEX_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMADEX_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMADEX_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMADEX_TRIPLET}-windres)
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
# Every x86 processor that runs a supported Windows has SSE2; the renderer's fast paths
# use it.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
