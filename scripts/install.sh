#!/usr/bin/env bash
# Sets up the machine, builds the plug-in, installs it where Linux hosts look for VST3 plug-ins,
# and shows what a host will see.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMAR_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" VelmarTwin_VST3

bundle="$build/VelmarTwin_artefacts/Release/VST3/Velmar Twin.vst3"
target="$HOME/.vst3/Velmar Twin.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$target"
cp -R "$bundle" "$target"

echo "Installed: $target"
echo "A VST3 host will list: \"Velmar Twin\" by Orrowell, version 0.9.0, category Fx|Dynamics;"
echo "stereo or mono, with an optional side-chain input, 25 automatable parameters."
