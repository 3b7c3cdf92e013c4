#!/usr/bin/env bash
# Checks that the sources' includes only run downward through the rooms of source/:
#   lv2, standalone → plugin → editor → presets → model → dsp
# (the two formats of our own on top: neither includes the other).
# A file may include its own room and any room below it, never one above, so the rooms stay free
# of circles. Prints each include that runs upward and fails if there is any.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root/source"

rooms=(dsp model presets editor plugin standalone lv2)
rank() {
  local i
  for i in "${!rooms[@]}"; do
    [ "${rooms[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

upward=0 checked=0
while IFS=: read -r file line text; do
  from="${file%%/*}"
  to="$(sed -E 's/^#include "([^/"]+)\/.*/\1/' <<<"$text")"
  from_rank="$(rank "$from")" to_rank="$(rank "$to")"
  if [ "$from_rank" -lt 0 ]; then
    echo "layering: $file is in no known room"
    upward=$((upward + 1))
  elif [ "$to_rank" -gt "$from_rank" ]; then
    echo "layering: $file:$line includes $to from $from, a room above it"
    upward=$((upward + 1))
  fi
  checked=$((checked + 1))
done < <(grep -rnE '^#include "[^"/]+/' --include='*.h' --include='*.cpp' "${rooms[@]}")

if [ "$upward" -gt 0 ]; then
  echo "layering: $upward of $checked includes run upward"
  exit 1
fi
echo "layering: $checked includes, all run downward (${rooms[*]} from the bottom)"
