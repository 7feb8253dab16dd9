#!/usr/bin/env bash
# Installs what this Debian 12 machine needs, then fetches the embedded fonts.
#   bash tools/setup.sh           the Linux build, install and demo (tools/run.sh)
#   bash tools/setup.sh --tests   also the test suite: sanitizers and fuzzing,
#                                 Xvfb, LV2 and package checks, and the Windows
#                                 cross build with its installer
#                                 (tools/windows/setup-windows.sh)
# Safe to run again: every step is idempotent.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

tests=0
case "${1:-}" in
  "") ;;
  --tests) tests=1 ;;
  *) echo "usage: bash tools/setup.sh [--tests]" >&2; exit 2 ;;
esac

packages=(
  # toolchain and build
  cmake g++ pkg-config ccache
  # JUCE and what Debian's repack needs to link
  juce-modules-source libfreetype-dev libasound2-dev libx11-dev libxext-dev
  libxinerama-dev libxrandr-dev libxcursor-dev libpng-dev libjpeg-dev zlib1g-dev
  libflac-dev libvorbis-dev libogg-dev
  # vector maths
  libxsimd-dev
  # the CLAP headers the CLAP module builds on (clap/*.h under
  # /usr/share/dpf/distrho/src)
  dpf-source
  # the LV2 entry (LV2 C API headers) and lv2info: what an LV2 host sees in
  # the installed bundle
  lv2-dev lilv-utils
  # fonts come from the npm registry
  nodejs npm
)
if ((tests)); then
  packages+=(
    # fuzzing
    clang libclang-rt-14-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
    # the LV2 test host on the library LV2 hosts use; lv2_validate's
    # sord_validate
    liblilv-dev sordi
    # the .deb: cpack's dependency search (dpkg-shlibdeps) and dpkg-deb,
    # Debian's package checker and the menu entry's validator
    dpkg-dev lintian desktop-file-utils
    # the built and the packaged Standalone driven on Xvfb: pointer and
    # keys, and a look at its window (xwd, and netpbm to count its colours)
    xdotool x11-apps netpbm
    # the CLAP test host's editor tests drag the editor's corner with XTest
    libxtst-dev
    # the Turkish and German locales the preset-name tests switch to
    locales
  )
fi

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

if ((tests)); then
  # Preset names must key the same under any locale: the tests run them under
  # tr_TR.UTF-8 (where the C library upper-cases "i" to "İ") and de_DE.UTF-8.
  generate=0
  for name in tr_TR de_DE; do
    locale -a 2>/dev/null | grep -qx "$name.utf8" && continue
    generate=1
    if grep -qx "# *$name.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
      sed -i "s/^# *$name.UTF-8 UTF-8\$/$name.UTF-8 UTF-8/" /etc/locale.gen
    elif ! grep -qx "$name.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
      echo "$name.UTF-8 UTF-8" >>/etc/locale.gen
    fi
  done
  if ((generate)); then
    echo "setup: generating the tr_TR.UTF-8 and de_DE.UTF-8 locales"
    locale-gen >/dev/null
  fi

  # The Windows x64 cross build and installer: MinGW-w64, Wine, NSIS, static libpng/libjpeg.
  bash "$here/tools/windows/setup-windows.sh"
fi
