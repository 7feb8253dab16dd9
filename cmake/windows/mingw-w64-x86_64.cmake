# Toolchain file: Windows x64 cross build with Debian's MinGW-w64 (GCC, posix
# thread model). Release builds are linked statically (no libstdc++, libgcc,
# winpthread or zlib DLLs beside the module) and stripped.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/windows/mingw-w64-x86_64.cmake \
#         -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5
#
# Expects tools/windows/setup-windows.sh to have run: it installs the
# compilers and Wine and builds static libpng/libjpeg for MinGW into
# VELMOR_MINGW_PREFIX (default ~/.cache/velmor-mingw/prefix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMOR_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMOR_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMOR_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMOR_MINGW_HOST}-windres)
set(CMAKE_AR /usr/bin/${VELMOR_MINGW_HOST}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${VELMOR_MINGW_HOST}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT VELMOR_MINGW_PREFIX)
  if(DEFINED ENV{VELMOR_MINGW_PREFIX})
    set(VELMOR_MINGW_PREFIX "$ENV{VELMOR_MINGW_PREFIX}")
  else()
    set(VELMOR_MINGW_PREFIX "$ENV{HOME}/.cache/velmor-mingw/prefix")
  endif()
endif()
set(VELMOR_MINGW_PREFIX "${VELMOR_MINGW_PREFIX}" CACHE PATH "Static third-party libraries built for MinGW")
# try_compile projects see the same value.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMOR_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${VELMOR_MINGW_HOST} ${VELMOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The prefix extends the MinGW system folders: libpng, libjpeg and the
# header-only xsimd are found there like system headers.
set(CMAKE_C_FLAGS_INIT "-isystem ${VELMOR_MINGW_PREFIX}/include")
# -muse-unaligned-vector-move: the Windows x64 ABI keeps the stack 16-byte
# aligned only, and GCC may still address 32-byte AVX stack objects with
# aligned moves (GCC bug 54412), which fault at random. The assembler then
# writes unaligned moves instead: no cost on processors with AVX, and the
# AVX2 kernels (compiled with -mavx2) stay safe whatever the compiler does.
set(CMAKE_CXX_FLAGS_INIT "-isystem ${VELMOR_MINGW_PREFIX}/include -Wa,-muse-unaligned-vector-move")
set(VELMOR_MINGW_LINK_FLAGS "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${VELMOR_MINGW_LINK_FLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${VELMOR_MINGW_LINK_FLAGS}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${VELMOR_MINGW_LINK_FLAGS}")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_RELEASE_INIT "-s")
endforeach()

# ctest runs the Windows test programs under Wine (/usr/lib/wine/wine64,
# through a wrapper that keeps Wine's background helpers off ctest's pipes).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
