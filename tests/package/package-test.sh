#!/usr/bin/env bash
# Usage: package-test.sh BUILD_DIR HOST_TESTS_BINARY BUILT_VST3_BUNDLE
#
# 1. `cmake --install` into a scratch prefix lays out lib/vst3, lib/lv2, bin and share.
# 2. `cpack` builds the .deb; its control fields are checked, lintian must report no error (its
#    other tags are listed), the desktop entry and the AppStream metadata must pass their
#    validators, and the changelog and manual pages must match the package and the programs.
# 3. dpkg installs the .deb into a scratch root with its own package database (never the real
#    system); every shared library that the installed binaries need must come from a package its
#    Depends names, and the host-level tests load the VST3 and LV2 bundles and start the
#    Standalone application from there.
# 4. dpkg purges the package from the scratch root, which must leave no file behind.
set -euo pipefail
build="$(cd "$1" && pwd)"
host_tests="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
built_vst3="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/velmar-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# dpkg looks for ldconfig and friends on PATH, which a user's PATH may leave out.
export PATH="$PATH:/usr/sbin:/sbin"

for tool in lintian desktop-file-validate appstreamcli dpkg-parsechangelog; do
  command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (scripts/setup.sh installs it)"; exit 1; }
done

app_id="com.orrowell.velmartwin"
vst3_binary="lib/vst3/Velmar Twin.vst3/Contents/x86_64-linux/Velmar Twin.so"
lv2_files=("lib/lv2/Velmar Twin.lv2/manifest.ttl" "lib/lv2/Velmar Twin.lv2/dsp.ttl" "lib/lv2/Velmar Twin.lv2/ui.ttl"
           "lib/lv2/Velmar Twin.lv2/presets.ttl"
           "lib/lv2/Velmar Twin.lv2/libVelmar Twin.so")
programs=("bin/velmar-twin" "bin/velmar-render")
share_files=("share/doc/velmar-twin/copyright" "share/doc/velmar-twin/changelog.gz"
             "share/man/man1/velmar-twin.1.gz" "share/man/man1/velmar-render.1.gz"
             "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml"
             "share/icons/hicolor/256x256/apps/$app_id.png")

expect_layout() {
  local root="$1" f
  for f in "$vst3_binary" "${lv2_files[@]}" "${programs[@]}" "${share_files[@]}"; do
    [ -f "$root/$f" ] || fail "missing $root/$f"
  done
  for f in "${programs[@]}"; do
    [ -x "$root/$f" ] || fail "$root/$f is not executable"
  done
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
version="$(field Version)"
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

# Debian's own checks: no error may stay; warnings and notes are listed for whoever reads the log.
# A tag that has to stay is overridden, with the reason, in packaging/lintian-overrides.
lintian_status=0
lintian --tag-display-limit 0 --display-info --fail-on error "$deb" > "$work/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.log" | sed 's/^/lintian: /' || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors (exit $lintian_status)"

# What the package unpacks to, for the checks of its contents.
unpacked="$work/unpacked"
dpkg-deb -x "$deb" "$unpacked"
expect_layout "$unpacked/usr"

desktop="$unpacked/usr/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $app_id.desktop"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/$app_id.metainfo.xml" \
  || fail "appstreamcli rejects $app_id.metainfo.xml"
# The three files find each other by name: the entry's command and icon, the metadata's entry.
exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
icon_name="$(sed -n 's/^Icon=//p' "$desktop")"
[ -x "$unpacked/usr/bin/$exec_name" ] || fail "the desktop entry runs '$exec_name', which the package does not install"
compgen -G "$unpacked/usr/share/icons/hicolor/*/apps/$icon_name.png" > /dev/null \
  || fail "the desktop entry's icon '$icon_name' is not installed"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$unpacked/usr/share/metainfo/$app_id.metainfo.xml" \
  || fail "the AppStream metadata does not launch $app_id.desktop"
grep -q "<release version=\"$version\"" "$unpacked/usr/share/metainfo/$app_id.metainfo.xml" \
  || fail "the AppStream metadata lists no release $version"

zcat "$unpacked/usr/share/doc/velmar-twin/changelog.gz" > "$work/changelog"
changelog_version="$(dpkg-parsechangelog -l "$work/changelog" -S Version)"
[ "$changelog_version" = "$version" ] \
  || fail "the changelog's newest release is $changelog_version, the package's version $version (CHANGELOG.md)"

# The renderer's manual page names every option and parameter that its --help lists.
render_page="$(zcat "$unpacked/usr/share/man/man1/velmar-render.1.gz" | sed 's/\\-/-/g')"
render_help="$("$unpacked/usr/bin/velmar-render" --help)"
help_options="$(sed -n '/^Options:/,/^$/p' <<< "$render_help" | grep -oE '(^|[ ,])-(-[a-z][a-z-]*|[a-z])\b' | tr -d ' ,')"
help_parameters="$(sed -n '/^Parameters/,$p' <<< "$render_help" | sed -n 's/^  \([A-Za-z_]*\)\(, \([A-Za-z_]*\)\)\{0,1\} .*/\1 \3/p')"
[ -n "$help_options" ] && [ -n "$help_parameters" ] || fail "velmar-render --help lists no options or parameters"
for word in $help_options $help_parameters; do
  grep -qF -- "$word" <<< "$render_page" || fail "velmar-render's --help lists $word, its manual page does not"
done

# 3. Installed by dpkg into a scratch root. Its database holds no other package, so Depends are
# waived here; they are checked against the binaries' needs below.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status"
dpkg_root=(dpkg --root="$root" --force-depends --log="$work/dpkg.log")
[ "$(id -u)" -eq 0 ] || dpkg_root+=(--force-not-root)
"${dpkg_root[@]}" --install "$deb" > "$work/dpkg-install.log" 2>&1 \
  || { cat "$work/dpkg-install.log"; fail "dpkg could not install the package into a scratch root"; }
status="$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' velmar-twin 2>&1 || true)"
[ "$status" = "install ok installed" ] || fail "after dpkg --install the package is '$status'"
expect_layout "$root/usr"

# The build tree keeps what the package strips.
readelf -S "$built_vst3/${vst3_binary#lib/vst3/Velmar Twin.vst3/}" | grep '\.symtab' > /dev/null \
  || fail "the VST3 module in the build tree has lost its symbols"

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

# The host-level tests against the installed copies.
VELMAR_VST3_BUNDLE="$root/usr/lib/vst3/Velmar Twin.vst3" \
VELMAR_LV2_BUNDLE="$root/usr/lib/lv2/Velmar Twin.lv2" \
VELMAR_STANDALONE_BINARY="$root/usr/bin/velmar-twin" \
  "$host_tests" --gtest_brief=1 \
    --gtest_filter='HostedPluginTest.IdentityAsScanned:HostedPluginTest.ParametersInHostOrder*:Formats/HostedFormatTest.IdentityAsScanned/*:Formats/HostedFormatTest.EveryParameter*:Formats/HostedFormatTest.LoudToneIsCompressed/*:HostedLv2.*:HostedStandalone.*' \
  || fail "host-level tests against the installed copies"

# 4. Purged again: nothing of the package may remain in the scratch root.
"${dpkg_root[@]}" --purge velmar-twin > "$work/dpkg-purge.log" 2>&1 \
  || { cat "$work/dpkg-purge.log"; fail "dpkg could not purge the package from the scratch root"; }
status="$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' velmar-twin 2>/dev/null || true)"
[ -z "$status" ] || [ "$status" = "unknown ok not-installed" ] || fail "after dpkg --purge the package is '$status'"
left="$(find "$root" -mindepth 1 -path "$root/var" -prune -o -print)"
[ -z "$left" ] || fail "dpkg --purge left behind: $left"

[ "$failed" -eq 0 ] && echo "package: installed layout, control fields, lintian, desktop and AppStream files, changelog," \
  "manual pages, dependencies, hosted loads, install and purge all pass"
exit "$failed"
