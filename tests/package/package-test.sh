#!/usr/bin/env bash
# Usage: package-test.sh BUILD_DIR HOST_TESTS_BINARY
#
# 1. `cmake --install` into a scratch prefix lays out lib/vst3, lib/lv2 and bin.
# 2. `cpack` builds the .deb; its control fields are checked, and every shared library that the
#    packaged binaries need must come from a package its Depends names.
# 3. The .deb is unpacked with dpkg-deb -x into a scratch root, and the host-level tests load the
#    VST3 and LV2 bundles and start the Standalone application from there.
set -euo pipefail
build="$(cd "$1" && pwd)"
host_tests="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
work="$(mktemp -d "${TMPDIR:-/tmp}/velmar-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

vst3_binary="lib/vst3/Velmar Twin.vst3/Contents/x86_64-linux/Velmar Twin.so"
lv2_files=("lib/lv2/Velmar Twin.lv2/manifest.ttl" "lib/lv2/Velmar Twin.lv2/dsp.ttl" "lib/lv2/Velmar Twin.lv2/ui.ttl"
           "lib/lv2/Velmar Twin.lv2/libVelmar Twin.so")
standalone="bin/velmar-twin"

expect_layout() {
  local root="$1" f
  for f in "$vst3_binary" "${lv2_files[@]}" "$standalone"; do
    [ -f "$root/$f" ] || fail "missing $root/$f"
  done
  [ -x "$root/$standalone" ] || fail "$root/$standalone is not executable"
}

# 1. Plain install to a prefix.
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
expect_layout "$work/prefix"

# 2. The package and its control fields.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log") \
  || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { cat "$work/cpack.log"; echo "FAIL: cpack made no single .deb"; exit 1; }
deb="${debs[0]}"
echo "package: $(basename "$deb") ($(du -h "$deb" | cut -f1))"

field() { dpkg-deb -f "$deb" "$1"; }
while IFS='|' read -r name want; do
  got="$(field "$name")"
  [ "$got" = "$want" ] || fail "control field $name is '$got', expected '$want'"
done <<FIELDS
Package|velmar-twin
Version|0.9.0
Architecture|$(dpkg --print-architecture)
Section|sound
FIELDS
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

root="$work/root"
dpkg-deb -x "$deb" "$root"
expect_layout "$root/usr"

# Each NEEDED library, found where the dynamic loader finds it, must belong to a package in Depends.
depends=" $(field Depends | sed -E 's/\([^)]*\)//g; s/[,|]/ /g') "
while IFS= read -r -d '' elf; do
  readelf -h "$elf" > /dev/null 2>&1 || continue
  for lib in $(readelf -d "$elf" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p'); do
    owner="$(dpkg -S "*/$lib" 2>/dev/null | grep -E "$(dpkg --print-architecture)|x86_64-linux-gnu" | head -n1 | cut -d: -f1 || true)"
    if [ -z "$owner" ]; then
      fail "$(basename "$elf") needs $lib, which no installed package provides"
    elif [[ "$depends" != *" $owner "* ]]; then
      fail "$(basename "$elf") needs $lib from $owner, which Depends does not name"
    fi
  done
done < <(find "$root/usr" -type f -print0)

# 3. The host-level tests against the unpacked copies.
VELMAR_VST3_BUNDLE="$root/usr/lib/vst3/Velmar Twin.vst3" \
VELMAR_LV2_BUNDLE="$root/usr/lib/lv2/Velmar Twin.lv2" \
VELMAR_STANDALONE_BINARY="$root/usr/$standalone" \
  "$host_tests" --gtest_brief=1 \
    --gtest_filter='HostedPluginTest.IdentityAsScanned:HostedPluginTest.ParametersInHostOrder*:Formats/HostedFormatTest.IdentityAsScanned/*:Formats/HostedFormatTest.EveryParameter*:Formats/HostedFormatTest.LoudToneIsCompressed/*:HostedLv2.*:HostedStandalone.*' \
  || fail "host-level tests against the installed copies"

[ "$failed" -eq 0 ] && echo "package: installed layout, control fields, dependencies and hosted loads all pass"
exit "$failed"
