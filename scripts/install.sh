#!/usr/bin/env bash
# Sets up the machine, builds the plug-in, installs it where Linux hosts look for VST3 and LV2
# plug-ins (~/.vst3, ~/.lv2), the Standalone application as ~/.local/bin/velmar-twin with a menu
# entry, and the renderer as ~/.local/bin/velmar-render, then renders the built-in demo through
# the installed plug-in, as a DAW would load it. docs/manual.md lists every file it writes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMAR_BUILD_DIR:-$root/build}"

# Only what building and running need; the tests' packages come with ./scripts/test.sh.
bash "$root/scripts/setup.sh" plugin
VELMAR_TESTS=off bash "$root/scripts/build.sh" VelmarTwin_VST3 VelmarTwin_LV2 VelmarTwin_Standalone velmar_render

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
install_copy "$build/tools/render/velmar_render" "$HOME/.local/bin/velmar-render"

# The menu entry runs the Standalone application by its full path: a desktop session's PATH need
# not hold ~/.local/bin.
app_id=com.orrowell.velmartwin
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
sed "s|^Exec=velmar-twin|Exec=$HOME/.local/bin/velmar-twin|" "$root/packaging/$app_id.desktop" > "$applications/$app_id.desktop"
echo "Installed: $applications/$app_id.desktop"
if [ -f "$root/resources/icons/velmar-twin.png" ]; then
  install_copy "$root/resources/icons/velmar-twin.png" \
    "${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/256x256/apps/$app_id.png"
fi
echo

case ":$PATH:" in
  *":$HOME/.local/bin:"*) ;;
  *) echo "Note: $HOME/.local/bin is not on your PATH, so velmar-twin and velmar-render need their full path."
     echo "      Add it with:  echo 'export PATH=\"\$HOME/.local/bin:\$PATH\"' >> ~/.profile  (then log in again)"
     echo ;;
esac

demo="$build/velmar-demo.wav"
"$HOME/.local/bin/velmar-render" --plugin "$target" --demo --plot "${demo%.wav}.png" \
  --set threshold_A=-20 --set threshold_B=-20 --set gate_A=-40 --set gate_B=-40 "$demo"
echo
echo "Listen to the demo: $demo"
echo "See what it did:    ${demo%.wav}.png"
