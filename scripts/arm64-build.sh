#!/usr/bin/env bash
# Cross-builds the Linux ARM64 (aarch64) VST3 and LV2 bundles, the Standalone application and the
# renderer in ./build-arm64 with Debian's cross toolchain and the framework's libraries for arm64
# (multiarch), packs them into an arm64 .deb with the same CPack packaging as x86-64, and checks
# them under Debian's qemu-user: the DSP engine's tests (its NEON path against the reference model
# and stored output) built for arm64; two arm64 probes, one loading the VST3 module as a host does,
# one loading the LV2 bundle through the framework's LV2 hosting, each processing a loud tone,
# which both formats must bring to the same level; the same probes on the bundles as the package
# installs them (stripped), and the package's renderer on its built-in demo.
#
# Safe to run again: the architecture and the packages are only added when missing (through
# scripts/setup.sh arm64), and every configure and compile runs under the shared build lock
# (scripts/lib/common.sh).
#
# Environment: VELMAR_ARM64_BUILD_DIR (default ./build-arm64, the "arm64" preset's tree),
# VELMAR_BUILD_LOCK (default /tmp/velmar-build.lock; "none" when the caller already holds it, as
# flock would wait forever).
set -euo pipefail
velmar_tag=arm64
# shellcheck source-path=SCRIPTDIR source=lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
build="$(realpath -m "${VELMAR_ARM64_BUILD_DIR:-$root/build-arm64}")"
triple=aarch64-linux-gnu
# Programs for arm64 run through the emulator over the machine's own root, where multiarch put the
# arm64 loader, C library and C++ runtime, all of one version. The cross toolchain's own copy
# (/usr/aarch64-linux-gnu) can lag the multiarch C library by a Debian revision, and its loader
# with the newer C library hangs as soon as a program starts a thread.
emulate=(qemu-aarch64 -L /)

# The cross compiler, the emulator and the arm64 builds of the libraries.
t0=$(date +%s)
bash "$root/scripts/setup.sh" arm64
elapsed "packages" "$t0"

t0=$(date +%s)
# Configured every time, which takes a second once the tree exists, so a tree made with other
# options picks these up. The tools are built for the renderer in the package and for the hosting
# library the LV2 probe links; the x86-64 test programs are not.
mkdir -p "$build"
locked cmake -S "$root" --preset arm64 -B "$build" > "$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
# The LV2 target's last step runs the program that writes the bundle's Turtle files, built for
# arm64, under the emulator.
locked cmake --build "$build" -j "$jobs"
elapsed "cross-build (plug-ins, Standalone, renderer, probes, DSP tests)" "$t0"

artefacts="$build/VelmarTwin_artefacts/Release"
vst3="$artefacts/VST3/Velmar Twin.vst3/Contents/aarch64-linux/Velmar Twin.so"
lv2="$artefacts/LV2/Velmar Twin.lv2"
failed=0
fail() { echo "arm64: FAIL: $1"; failed=1; }

# Each module an AArch64 shared object, exporting its format's entry points.
check_module() {
  local file="$1"; shift
  [ -f "$file" ] || { fail "no module at $file"; return; }
  if "$triple-readelf" -h "$file" | grep -qE 'Machine:\s+AArch64'; then
    echo "arm64: $(basename "$file") is an AArch64 module"
  else
    fail "$file is not an AArch64 module"
  fi
  local symbols; symbols="$("$triple-nm" -D --defined-only "$file")"
  for symbol in "$@"; do
    if grep -qE " T $symbol\$" <<< "$symbols"; then echo "arm64: exports $symbol"; else fail "$symbol is not exported"; fi
  done
}
check_module "$vst3" GetPluginFactory ModuleEntry ModuleExit
check_module "$lv2/libVelmar Twin.so" lv2_descriptor
for ttl in manifest.ttl dsp.ttl ui.ttl presets.ttl; do
  [ -s "$lv2/$ttl" ] || fail "the LV2 bundle has no $ttl"
done
# The module's name is written as a relative URI, its space escaped.
grep -q 'lv2:binary <libVelmar%20Twin.so>' "$lv2/manifest.ttl" || fail "manifest.ttl does not name the module"

# One probe under the emulator, its report prefixed; bounded, as a module that never finishes
# starting must fail the stage, not stall it.
run_probe() { # what, log, program, argument
  if timeout 300 "${emulate[@]}" "$build/tests/arm64/$3" "$4" > "$2" 2>&1; then
    sed "s/^/arm64: $1 under qemu: /" "$2"
  else
    cat "$2"
    fail "the $1 does not load or process under qemu"
  fi
}
# The output level on a probe's gain-reduction line, empty if it never got that far.
output_level() { sed -n 's/.*gain reduction: .*, out \(.*\) dBFS$/\1/p' "$1"; }

# Both probes on one copy of the bundles. The VST3 and the LV2 module wrap the same processor, so
# the same tone must leave them at the same level.
probe_bundles() { # which copy, VST3 module, LV2 bundle
  local t0 log="$build/probe-$1" vst3_level lv2_level
  t0=$(date +%s)
  run_probe "$1 VST3" "$log-vst3.log" velmar_bundle_probe "$2"
  run_probe "$1 LV2" "$log-lv2.log" velmar_lv2_probe "$3"
  vst3_level="$(output_level "$log-vst3.log")"
  lv2_level="$(output_level "$log-lv2.log")"
  if [ -n "$vst3_level" ] && [ "$vst3_level" = "$lv2_level" ]; then
    echo "arm64: the $1 VST3 and LV2 bring the tone to the same level, $vst3_level dBFS"
  else
    fail "the $1 VST3 brings the tone to ${vst3_level:-no level}, the LV2 to ${lv2_level:-no level}"
  fi
  elapsed "$1 VST3 and LV2 loading and processing under qemu" "$t0"
}
# The DSP tests under the emulator take minutes on one core, so they are split into one shard per
# core (gtest's own sharding), run beside the probes and the package's checks and reported at the
# end.
dsp_t0=$(date +%s)
dsp_shards=()
for ((shard = 0; shard < jobs; shard++)); do
  GTEST_TOTAL_SHARDS="$jobs" GTEST_SHARD_INDEX="$shard" timeout 1800 "${emulate[@]}" \
    "$build/tests/arm64/velmar_dsp_tests" --gtest_brief=1 > "$build/dsp-tests-qemu-$shard.log" 2>&1 &
  dsp_shards+=($!)
done

probe_bundles built "$vst3" "$lv2"

# The .deb, made by the x86-64 package's own CPack rules (which name the architecture for a
# cross-built tree), unpacked into a scratch root: every program and module in it is AArch64, the
# stripped bundles load and process as the built ones do, and the programs start.
t0=$(date +%s)
rm -rf "$build/packages" "$build/package-root"
if locked cpack --config "$build/CPackConfig.cmake" -B "$build/packages" > "$build/cpack.log" 2>&1; then
  deb="$(find "$build/packages" -maxdepth 1 -name '*_arm64.deb' | head -n 1)"
else
  cat "$build/cpack.log"
  deb=
fi
if [ -z "$deb" ]; then
  fail "cpack made no arm64 .deb"
else
  echo "arm64: package $(basename "$deb") ($(du -h "$deb" | cut -f1))"
  [ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || fail "the package's architecture is $(dpkg-deb -f "$deb" Architecture)"
  packaged="$build/package-root"
  dpkg-deb -x "$deb" "$packaged"
  packaged_vst3="$packaged/usr/lib/vst3/Velmar Twin.vst3/Contents/aarch64-linux/Velmar Twin.so"
  packaged_lv2="$packaged/usr/lib/lv2/Velmar Twin.lv2"
  for file in "$packaged_vst3" "$packaged_lv2/libVelmar Twin.so" "$packaged/usr/bin/velmar-twin" \
    "$packaged/usr/bin/velmar-render"; do
    if [ -f "$file" ] && "$triple-readelf" -h "$file" | grep -qE 'Machine:\s+AArch64'; then
      echo "arm64: package holds AArch64 ${file#"$packaged"}"
    else
      fail "the package has no AArch64 ${file#"$packaged"}"
    fi
  done
  probe_bundles packaged "$packaged_vst3" "$packaged_lv2"
  # The renderer hosts the VST3 through the framework; its home is private, as it looks for user
  # presets there.
  mkdir -p "$packaged/home"
  if HOME="$packaged/home" timeout 300 "${emulate[@]}" "$packaged/usr/bin/velmar-render" --quiet \
    --plugin "$packaged/usr/lib/vst3/Velmar Twin.vst3" --demo "$packaged/home/demo.wav" > "$build/render.log" 2>&1 \
    && [ -s "$packaged/home/demo.wav" ]; then
    echo "arm64: the packaged velmar-render renders its demo through the packaged VST3 under qemu"
  else
    cat "$build/render.log"
    fail "the packaged velmar-render does not render its demo under qemu"
  fi
  if version="$(timeout 60 "${emulate[@]}" "$packaged/usr/bin/velmar-twin" --version 2>&1)"; then
    echo "arm64: the packaged Standalone application starts under qemu: $version"
  else
    fail "the packaged Standalone application does not start under qemu: $version"
  fi
fi
elapsed "arm64 .deb and its checks" "$t0"

for shard in "${!dsp_shards[@]}"; do
  log="$build/dsp-tests-qemu-$shard.log"
  if wait "${dsp_shards[$shard]}"; then
    echo "arm64: DSP tests under qemu, shard $((shard + 1)) of $jobs: $(grep -E '^\[  PASSED  \]' "$log" | tr -s ' ')"
  else
    cat "$log"
    fail "DSP tests under qemu, shard $((shard + 1)) of $jobs"
  fi
done
elapsed "DSP tests under qemu" "$dsp_t0"

elapsed "ARM64 stage" "$started"
exit "$failed"
