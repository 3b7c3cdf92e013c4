#!/usr/bin/env bash
# Cross-builds the Linux ARM64 (aarch64) VST3 and LV2 bundles in ./build-arm64 with Debian's cross
# toolchain and the framework's libraries for arm64 (multiarch), then checks them under Debian's
# qemu-user: the VST3 module loaded by an arm64 probe that processes audio through it (as a host
# does), the LV2 module loaded by the framework's own manifest helper during the build, and the DSP
# engine's tests (its NEON path against the reference model and stored output) built for arm64.
#
# Safe to run again: the architecture, the packages and the configured tree are only added when
# missing, and every compile runs under the shared build lock.
#
# Environment: VELMAR_ARM64_BUILD_DIR (default ./build-arm64), VELMAR_BUILD_LOCK (default
# /tmp/velmar-build.lock; "none" when the caller already holds it, as flock would wait forever).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${VELMAR_ARM64_BUILD_DIR:-$root/build-arm64}")"
lock="${VELMAR_BUILD_LOCK:-/tmp/velmar-build.lock}"
triple=aarch64-linux-gnu
jobs="$(nproc 2>/dev/null || echo 2)"
started=$(date +%s)
# Programs for arm64 run through the emulator over the machine's own root, where multiarch put the
# arm64 loader, C library and C++ runtime, all of one version. The cross toolchain's own copy
# (/usr/aarch64-linux-gnu) can lag the multiarch C library by a Debian revision, and its loader
# with the newer C library hangs as soon as a program starts a thread.
emulate=(qemu-aarch64 -L /)

elapsed() { echo "arm64: $1 took $(( $(date +%s) - $2 )) s"; }
locked() { if [ "$lock" = none ]; then "$@"; else flock "$lock" "$@"; fi; }
sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo

# The cross compiler and emulator for this machine, and the arm64 builds of the libraries the
# framework links (those of scripts/setup.sh, plus the image libraries its pkg-config asks for)
# and of GoogleTest for the DSP tests.
packages=(
  crossbuild-essential-arm64 qemu-user
  libfreetype-dev:arm64 libfontconfig1-dev:arm64 libx11-dev:arm64 libxext-dev:arm64
  libxinerama-dev:arm64 libxrandr-dev:arm64 libxcursor-dev:arm64 libasound2-dev:arm64
  libpng-dev:arm64 libjpeg-dev:arm64 zlib1g-dev:arm64
  libgtest-dev:arm64 libstdc++6:arm64
)

t0=$(date +%s)
updated=0
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
  $sudo apt-get update -qq
  updated=1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "arm64: installing ${missing[*]}"
  [ "$updated" = 1 ] || $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi
elapsed "packages" "$t0"

t0=$(date +%s)
if [ ! -f "$build/CMakeCache.txt" ]; then
  mkdir -p "$build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" \
    -DVELMAR_BUILD_TESTS=OFF -DVELMAR_BUILD_TOOLS=OFF > "$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; exit 1; }
fi
# The LV2 target's last step runs the framework's manifest helper, built for arm64, under the
# emulator: it loads the arm64 module and writes the bundle's Turtle files from what it reports.
locked cmake --build "$build" -j "$jobs" --target VelmarTwin_VST3 VelmarTwin_LV2 velmar_bundle_probe velmar_dsp_tests
elapsed "VST3, LV2, bundle probe and DSP tests cross-build" "$t0"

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
for ttl in manifest.ttl dsp.ttl; do
  [ -s "$lv2/$ttl" ] || fail "the LV2 bundle has no $ttl"
done
# The helper writes the module's name as a relative URI, its space escaped.
grep -q 'lv2:binary <libVelmar%20Twin.so>' "$lv2/manifest.ttl" || fail "manifest.ttl does not name the module"

t0=$(date +%s)
# Bounded: a module that never finishes starting must fail the stage, not stall it.
if timeout 300 "${emulate[@]}" "$build/tests/arm64/velmar_bundle_probe" "$vst3" > "$build/bundle-probe.log" 2>&1; then
  sed 's/^/arm64: VST3 under qemu: /' "$build/bundle-probe.log"
else
  cat "$build/bundle-probe.log"
  fail "the VST3 module does not load or process under qemu"
fi
elapsed "VST3 load and processing under qemu" "$t0"

t0=$(date +%s)
if timeout 1800 "${emulate[@]}" "$build/tests/arm64/velmar_dsp_tests" --gtest_brief=1 > "$build/dsp-tests-qemu.log" 2>&1; then
  echo "arm64: DSP tests under qemu: $(grep -E '^\[  PASSED  \]' "$build/dsp-tests-qemu.log" | tr -s ' ')"
else
  cat "$build/dsp-tests-qemu.log"
  fail "DSP tests under qemu"
fi
elapsed "DSP tests under qemu" "$t0"

elapsed "ARM64 stage" "$started"
exit "$failed"
