#!/usr/bin/env bash
# Checks that the sources' includes only run downward through the rooms of source/, floor by floor:
#   6  lv2 · standalone     the formats of our own
#   5  plugin               the processor and its wiring
#   4  editor               the panel
#   3  presets              presets and the host's programs
#   2  link                 the stereo link: its rule and the gang
#   1  model                the parameter table, laws and texts
#   0  dsp · input          the engine; the guards on outside input
# A file may include its own room and any room on a floor below, never one above, and rooms that
# share a floor are peers that include neither each other, so the rooms stay free of circles. The
# formats reach into the processor's room only through its face (faced below), not its internals.
# Prints each include that breaks a rule and fails if there is any.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root/source"

floors=("dsp input" "model" "link" "presets" "editor" "plugin" "lv2 standalone")
# The processor's face: what a format may include from plugin.
faced=(plugin/PluginProcessor.h plugin/SessionState.h)
formats=(lv2 standalone)

floor() {
  local i room
  for i in "${!floors[@]}"; do
    for room in ${floors[$i]}; do
      [ "$room" = "$1" ] && { echo "$i"; return; }
    done
  done
  echo -1
}

contains() {
  local wanted="$1" item
  shift
  for item in "$@"; do [ "$item" = "$wanted" ] && return 0; done
  return 1
}

rooms=()
for f in "${floors[@]}"; do
  read -ra here <<<"$f"
  rooms+=("${here[@]}")
done

broken=0 checked=0
while IFS=: read -r file line text; do
  from="${file%%/*}"
  included="$(sed -E 's/^#include "([^"]+)".*/\1/' <<<"$text")"
  to="${included%%/*}"
  from_floor="$(floor "$from")" to_floor="$(floor "$to")"
  if [ "$from_floor" -lt 0 ]; then
    echo "layering: $file is in no known room"
    broken=$((broken + 1))
  elif [ "$to" != "$from" ] && [ "$to_floor" -gt "$from_floor" ]; then
    echo "layering: $file:$line includes $to from $from, a room above it"
    broken=$((broken + 1))
  elif [ "$to" != "$from" ] && [ "$to_floor" -eq "$from_floor" ]; then
    echo "layering: $file:$line includes $to from $from, its peer on the same floor"
    broken=$((broken + 1))
  elif [ "$to" = plugin ] && contains "$from" "${formats[@]}" && ! contains "$included" "${faced[@]}"; then
    echo "layering: $file:$line includes $included, inside the processor's room (use its face: ${faced[*]})"
    broken=$((broken + 1))
  fi
  checked=$((checked + 1))
done < <(grep -rnE '^#include "[^"/]+/' --include='*.h' --include='*.cpp' "${rooms[@]}")

if [ "$broken" -gt 0 ]; then
  echo "layering: $broken of $checked includes break the floors"
  exit 1
fi
ground_up="$(printf ' | %s' "${floors[@]}")"
echo "layering: $checked includes, all run downward (floors from the ground: ${ground_up:3})"
