#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 machine,
# then fetches the embedded fonts. Safe to run again: every step is idempotent.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  # toolchain and build
  cmake g++ pkg-config ccache clang libclang-rt-14-dev
  # JUCE and what Debian's repack needs to link
  juce-modules-source libfreetype-dev libasound2-dev libx11-dev libxext-dev
  libxinerama-dev libxrandr-dev libxcursor-dev libpng-dev libjpeg-dev zlib1g-dev
  libflac-dev libvorbis-dev libogg-dev
  # vector maths
  libxsimd-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # fonts come from the npm registry
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node and npm may come with the machine rather than from Debian.
if command -v npm >/dev/null 2>&1; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
read -r -a missing <<<"${missing[*]:-}"

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

bash "$here/tools/fetch-fonts.sh"

# The Windows x64 cross build: MinGW-w64, Wine, static libpng/libjpeg.
bash "$here/tools/windows/setup-windows.sh"
