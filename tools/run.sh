#!/usr/bin/env bash
# Sets the machine up, builds the plug-in, installs the VST3 bundle into the
# user's VST3 folder, shows what a host sees when it loads it, and renders a
# demo signal through the default sound.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
source tools/common.sh

bash tools/setup.sh

configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2 --target VelmorChorus_VST3 VelmorChorus_Standalone velmor-chorus-info velmor-chorus-render

bundle="$(cat build/vst3-bundle-path.txt)"
installed="$HOME/.vst3/$(basename "$bundle")"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -R "$bundle" "$installed"
echo "Installed: $installed"
build/tools/velmor-chorus-info "$installed"

mkdir -p out
build/tools/velmor-chorus-render --make-demo out/demo-dry.wav
build/tools/velmor-chorus-render out/demo-dry.wav out/demo-chorus.wav --preset Rainbow
echo
echo "Demo: $here/out/demo-dry.wav through the preset Rainbow -> $here/out/demo-chorus.wav"
