#!/usr/bin/env bash
# Sets the machine up, builds the plug-in, installs the VST3 bundle into the
# user's VST3 folder and shows what a host sees when it loads it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
source tools/common.sh

bash tools/setup.sh

configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2 --target VelmorChorus_VST3 VelmorChorus_Standalone velmor-chorus-info

bundle="$(cat build/vst3-bundle-path.txt)"
installed="$HOME/.vst3/$(basename "$bundle")"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -R "$bundle" "$installed"
echo "Installed: $installed"
build/tools/velmor-chorus-info "$installed"
