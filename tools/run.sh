#!/usr/bin/env bash
# Sets the machine up for the Linux build only, builds the plug-in, installs
# the VST3 bundle into ~/.vst3, the LV2 bundle into ~/.lv2 and the CLAP
# module into ~/.clap, shows what a host sees when it loads the VST3 and the
# LV2, and renders a demo signal through the
# default sound. (The test suite and the Windows toolchain: tools/test.sh.)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
source tools/common.sh

bash tools/setup.sh

configure build -DCMAKE_BUILD_TYPE=Release -DVELMOR_WITH_TESTS=OFF -DVELMOR_WITH_BENCH=OFF
cmake --build build -j2 --target VelmorChorus_VST3 VelmorChorus_LV2 VelmorChorus_CLAP VelmorChorus_Standalone \
  velmor-chorus-info velmor-chorus-render

# Copies a built bundle into a user plug-in folder, replacing an older copy.
install_bundle() {
  local bundle="$1" folder="$2"
  local installed="$folder/$(basename "$bundle")"
  mkdir -p "$folder"
  rm -rf "$installed"
  cp -R "$bundle" "$installed"
  echo "Installed: $installed" >&2
  echo "$installed"
}

vst3="$(install_bundle "$(cat build/vst3-bundle-path.txt)" "$HOME/.vst3")"
install_bundle "$(cat build/lv2-bundle-path.txt)" "$HOME/.lv2" >/dev/null
# CLAP hosts look in ~/.clap (and /usr/lib/clap) for single-file modules.
install_bundle "$(cat build/clap-module-path.txt)" "$HOME/.clap" >/dev/null
echo
build/tools/velmor-chorus-info "$vst3"
echo
# What an LV2 host finds in ~/.lv2 (lilv's lv2info) without the port
# details: a chorus (LV2's plug-in classes come from /usr/lib/lv2) with its
# presets.
LV2_PATH="$HOME/.lv2:/usr/lib/lv2" lv2info "$(cat build/lv2-uri.txt)" | sed -n '1,/Port 0:/p' | sed '$d'

mkdir -p out
build/tools/velmor-chorus-render --make-demo out/demo-dry.wav
build/tools/velmor-chorus-render out/demo-dry.wav out/demo-chorus.wav --preset Rainbow
echo
echo "Demo: $here/out/demo-dry.wav through the preset Rainbow -> $here/out/demo-chorus.wav"
