#!/usr/bin/env bash
# Sets up the machine, builds the plug-in, installs it where Linux hosts look for VST3 and LV2
# plug-ins (~/.vst3, ~/.lv2) and the Standalone application as ~/.local/bin/velmar-twin, then
# renders the built-in demo through the installed plug-in, as a DAW would load it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMAR_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" VelmarTwin_VST3 VelmarTwin_LV2 VelmarTwin_Standalone velmar_render

artefacts="$build/VelmarTwin_artefacts/Release"
target="$HOME/.vst3/Velmar Twin.vst3"
# A fresh copy each time, so nothing of an older build lingers inside a bundle.
install_copy() {
  mkdir -p "$(dirname "$2")"
  rm -rf "$2"
  cp -R "$1" "$2"
  echo "Installed: $2"
}
install_copy "$artefacts/VST3/Velmar Twin.vst3" "$target"
install_copy "$artefacts/LV2/Velmar Twin.lv2" "$HOME/.lv2/Velmar Twin.lv2"
install_copy "$artefacts/Standalone/Velmar Twin" "$HOME/.local/bin/velmar-twin"
echo

demo="$build/velmar-demo.wav"
"$build/tools/render/velmar_render" --plugin "$target" --demo \
  --set threshold_A=-20 --set threshold_B=-20 --set gate_A=-40 --set gate_B=-40 "$demo"
echo
echo "Listen to the demo: $demo"
