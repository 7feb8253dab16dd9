#!/usr/bin/env bash
# Prepares this Debian 12 machine for the Windows x64 cross build and its
# tests under Wine:
#   1. installs Debian's MinGW-w64 cross compilers (posix thread model), the
#      MinGW zlib, Wine and Xvfb;
#   2. enables Debian's source repositories (deb-src) when none are set up;
#   3. builds static libpng and libjpeg(-turbo) for MinGW from Debian's own
#      source packages into a prefix under the cache folder, which the
#      toolchain file (cmake/windows/mingw-w64-x86_64.cmake) puts on the
#      include and library paths. Debian has no MinGW builds of these two,
#      and Debian's JUCE leaves out the copies JUCE carries.
# Idempotent: when everything is in place it only checks and returns.
# Run from the repository root: bash tools/windows/setup-windows.sh
set -euo pipefail

cache="${VELMOR_MINGW_CACHE:-$HOME/.cache/velmor-mingw}"
prefix="$cache/prefix"
host=x86_64-w64-mingw32
# Bump when the way the prefix is built changes: it is then built again.
recipe=1

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev libz-mingw-w64-dev
  wine wine64
  cmake ccache xvfb xauth
  # apt-get source unpacks with dpkg-source; xsimd is header-only and serves
  # the cross build as it is
  dpkg-dev libxsimd-dev
  # the installer compiler (64-bit stubs: Target amd64-unicode)
  nsis
  # the CLAP headers the CLAP module is built on, used in place
  # (/usr/share/dpf/distrho/src)
  dpf-source
)

apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup-windows: installing ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

stamp="$prefix/.velmor-recipe"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$recipe" && -f "$prefix/lib/libpng16.a" && -f "$prefix/lib/libjpeg.a" ]]; then
  exit 0
fi

# Debian's source repositories, next to the binary ones, for apt-get source.
has_deb_src() {
  grep -Eqs '^[[:space:]]*Types:.*deb-src' /etc/apt/sources.list.d/*.sources \
    || grep -Eqs '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list
}
if ! has_deb_src; then
  echo "setup-windows: enabling Debian source repositories"
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      >/etc/apt/sources.list.d/velmor-deb-src.sources
  elif [[ -f /etc/apt/sources.list ]]; then
    grep -E '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list | sed -e 's/^\([[:space:]]*\)deb /\1deb-src /' \
      >/etc/apt/sources.list.d/velmor-deb-src.list
  else
    echo "setup-windows: no Debian repositories found to add sources for" >&2
    exit 1
  fi
fi
apt_get update -qq # the source package lists

echo "setup-windows: building static libpng and libjpeg-turbo for $host into $prefix"
work="$cache/src"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib"

# Unpacks Debian's source package $1 (with Debian's patches applied) and prints
# its folder. The newest version listed is tried first; a mirror may lack the
# files of one (seen: a security update's), so the other listed ones follow.
fetch_source() {
  local version
  for version in "" $(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -r -V); do
    rm -rf "$work/unpack" && mkdir -p "$work/unpack"
    if (cd "$work/unpack" && apt-get source -qq "$1${version:+=$version}" >/dev/null 2>&1); then
      local folder
      folder="$(find "$work/unpack" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
      mv "$folder" "$work/$1"
      rm -rf "$work/unpack"
      echo "setup-windows: $1 ${version:-(newest)}" >&2
      echo "$work/$1"
      return 0
    fi
  done
  echo "setup-windows: apt-get source $1 failed" >&2
  return 1
}

# Settings shared by both cross builds: Debian's MinGW compilers, static, optimised.
cross=(
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64
  -DCMAKE_C_COMPILER=$host-gcc-posix -DCMAKE_RC_COMPILER=$host-windres
  -DCMAKE_AR=/usr/bin/$host-gcc-ar-posix -DCMAKE_RANLIB=/usr/bin/$host-gcc-ranlib-posix
  -DCMAKE_FIND_ROOT_PATH=/usr/$host -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
)

png_src="$(fetch_source libpng1.6)"
cmake --no-warn-unused-cli -S "$png_src" -B "$work/build-png" "${cross[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_EXECUTABLES=ON \
  -DZLIB_INCLUDE_DIR=/usr/$host/include -DZLIB_LIBRARY=/usr/$host/lib/libz.a >/dev/null
cmake --build "$work/build-png" -j2 >/dev/null
cmake --install "$work/build-png" >/dev/null

jpeg_src="$(fetch_source libjpeg-turbo)"
cmake --no-warn-unused-cli -S "$jpeg_src" -B "$work/build-jpeg" "${cross[@]}" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
  -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include >/dev/null
cmake --build "$work/build-jpeg" -j2 --target jpeg-static >/dev/null
# Only the static library and its headers (JUCE also includes jpegint.h).
install -m 644 "$work/build-jpeg/libjpeg.a" "$prefix/lib/libjpeg.a"
for header in jpeglib.h jmorecfg.h jerror.h jpegint.h; do
  install -m 644 "$jpeg_src/$header" "$prefix/include/$header"
done
install -m 644 "$work/build-jpeg/jconfig.h" "$prefix/include/jconfig.h"
# JUCE includes jpeglib.h inside a namespace of its own, after <windows.h>
# (whose rpcndr.h declares a global `boolean`), and then names that
# namespace's `boolean`: declare it there whatever was included before.
sed -i -e 's|^#ifndef __RPCNDR_H__.*|#if 1 /* velmor: always declare boolean (see setup-windows.sh) */|' "$prefix/include/jconfig.h"
grep -q 'velmor: always declare boolean' "$prefix/include/jconfig.h" \
  || { echo "setup-windows: unexpected jconfig.h, cannot adjust its boolean" >&2; exit 1; }

# xsimd is header-only; the cross build uses Debian's headers as they are.
ln -sfn /usr/include/xsimd "$prefix/include/xsimd"

for lib in libpng16.a libjpeg.a; do
  [[ -f "$prefix/lib/$lib" ]] || { echo "setup-windows: $lib was not built" >&2; exit 1; }
done
rm -rf "$work"
echo "$recipe" >"$stamp"
echo "setup-windows: done ($prefix)"
