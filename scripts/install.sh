#!/usr/bin/env bash
# Sets up the machine, builds the plug-in, installs it where Linux hosts look for VST3 plug-ins,
# then renders the built-in demo through the installed plug-in, as a DAW would load it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMAR_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" VelmarTwin_VST3 velmar_render

bundle="$build/VelmarTwin_artefacts/Release/VST3/Velmar Twin.vst3"
target="$HOME/.vst3/Velmar Twin.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$target"
cp -R "$bundle" "$target"

echo "Installed: $target"
echo

demo="$build/velmar-demo.wav"
"$build/tools/render/velmar_render" --plugin "$target" --demo \
  --set threshold_A=-20 --set threshold_B=-20 --set gate_A=-40 --set gate_B=-40 "$demo"
echo
echo "Listen to the demo: $demo"
