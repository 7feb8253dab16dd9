#!/usr/bin/env bash
# Fetches the Oswald Light and Bold font files from the npm registry at a pinned
# version and checks them against known SHA-256 sums before the build embeds them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$here/src/resources/fonts"
version="0.4.2"
declare -A sums=(
  [Oswald_300Light.ttf]="23b4578a6a0c36539ea0a78481ec662fd443e933b9fc768ebd8ce9e12b658b32"
  [Oswald_700Bold.ttf]="21843a0ccca2e97030da1330961646510ed6e9b8bb39620974c1195b9803034a"
)

ok=1
for f in "${!sums[@]}"; do
  [[ -f "$dest/$f" ]] && echo "${sums[$f]}  $dest/$f" | sha256sum --check --status || ok=0
done
((ok)) && exit 0

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "@expo-google-fonts/oswald@$version" >/dev/null)
tar -xzf "$work"/expo-google-fonts-oswald-"$version".tgz -C "$work"
mkdir -p "$dest"
for f in "${!sums[@]}"; do
  src="$(find "$work/package" -name "$f" | head -n 1)"
  [[ -n "$src" ]] || { echo "fetch-fonts: $f missing from the package" >&2; exit 1; }
  echo "${sums[$f]}  $src" | sha256sum --check --status || {
    echo "fetch-fonts: $f does not match its pinned SHA-256" >&2; exit 1; }
  cp "$src" "$dest/$f"
done
cp "$work/package/LICENSE_FONT" "$dest/OFL.txt" 2>/dev/null || true
echo "fetch-fonts: Oswald $version in $dest"
