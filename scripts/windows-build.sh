#!/usr/bin/env bash
# Cross-builds the Windows x64 VST3 with Debian's MinGW-w64 in ./build-win and checks the module:
# the three VST3 exports, and no import beyond Windows' own DLLs; where Wine is installed, it also
# loads the module as a Windows host does and runs the DSP engine's tests built for Windows.
#
# Debian's framework uses the system zlib, libpng and libjpeg, of which Debian has no MinGW builds;
# they are built statically from Debian's own source packages, with GoogleTest, once per machine:
# into the user's cache folder, under a key made of the recipe and the versions of the packages
# they come from and are built with, so every clone and build tree reuses them until one changes.
# Every configure and compile runs under the shared build lock (scripts/lib/common.sh).
#
# Environment: VELMAR_WIN_BUILD_DIR (default ./build-win, the "windows" preset's tree),
# VELMAR_WIN_DEPS_DIR (default ~/.cache/velmar/mingw-deps), VELMAR_BUILD_LOCK (default
# /tmp/velmar-build.lock; "none" when the caller already holds it, as flock would wait forever).
set -euo pipefail
velmar_tag=windows
# shellcheck source-path=SCRIPTDIR source=lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
build="$(realpath -m "${VELMAR_WIN_BUILD_DIR:-$root/build-win}")"
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"
triple=x86_64-w64-mingw32
# Bumped whenever build_dependencies changes what it produces, so old caches are rebuilt.
deps_recipe=2
# The machine's own architecture is named: the ARM64 stage installs arm64 builds of the same
# libraries, which must not change the key.
arch="$(dpkg --print-architecture)"
deps_versions="$(dpkg-query -W -f='${Package}=${Version} ' "zlib1g-dev:$arch" "libpng-dev:$arch" \
  "libjpeg62-turbo-dev:$arch" googletest "g++-mingw-w64-x86-64-posix:$arch" 2>/dev/null || true)"
deps_key="$(printf '%s %s' "$deps_recipe" "$deps_versions" | sha256sum | cut -c1-16)"
deps="$(realpath -m "${VELMAR_WIN_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/velmar/mingw-deps}")/$deps_key"
prefix="$deps/prefix"

# Source packages need deb-src entries; they mirror the main archive's binary entries of the
# machine's own list. The security archive's mirror here serves no sources, and the versions it
# lists would be chosen and then fail to download.
ensure_source_entries() {
  local list=/etc/apt/sources.list.d/debian.sources extra=/etc/apt/sources.list.d/velmar-deb-src.sources
  local wanted
  wanted="$(awk 'BEGIN { RS = ""; ORS = "\n\n" } /debian-security/ { next } { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$list")"
  if [ ! -f "$extra" ] || [ "$(cat "$extra")" != "$wanted" ]; then
    printf '%s' "$wanted" | $sudo tee "$extra" > /dev/null
    $sudo apt-get update -qq
  fi
}

build_dependencies() {
  local t0; t0=$(date +%s)
  ensure_source_entries
  rm -rf "$deps/src" "$prefix"
  mkdir -p "$deps/src" "$prefix/include" "$prefix/lib"
  (cd "$deps/src" && apt-get source -qq zlib libpng1.6 libjpeg-turbo > "$deps/source.log" 2>&1) \
    || { tail -20 "$deps/source.log"; exit 1; }

  local cc="$triple-gcc-posix" log="$deps/build.log" rc
  : > "$log"
  # errexit holds inside the subshell only while it is not the left side of || or &&.
  set +e
  (
    set -e
    # Debian's zlib sources drop the win32 makefiles, and its configure refuses MinGW; the
    # library is the plain C files in one archive.
    cd "$deps/src"/zlib-*/
    locked "$cc" -O2 -c adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c infback.c \
      inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
    "$triple-ar" rcs libz.a ./*.o
    cp zlib.h zconf.h "$prefix/include/"
    cp libz.a "$prefix/lib/"

    cd "$deps/src"/libpng1.6-*/
    locked ./configure --host="$triple" CC="$cc" --prefix="$prefix" --disable-shared --enable-static \
      CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
    locked make -j "$jobs" install

    cd "$deps/src"/libjpeg-turbo-*/
    locked cmake -S . -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
      -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    locked cmake --build build -j "$jobs" --target jpeg-static
    # The framework's decoder asks for the library's internal header too.
    cp build/jconfig.h jerror.h jmorecfg.h jpeglib.h jpegint.h "$prefix/include/"
    cp build/libjpeg.a "$prefix/lib/"
    # The framework includes jpeglib.h inside a namespace of its own and then names that
    # namespace's "boolean", which the header leaves out once Windows' rpcndr.h has declared one.
    # Declaring it always gives the same unsigned char, so the library's ABI is unchanged.
    sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
      "$prefix/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"
    if grep -q '__RPCNDR_H__' "$prefix/include/jconfig.h"; then exit 1; fi

    # GoogleTest from Debian's own source package (libgtest-dev), for the DSP tests run under Wine.
    locked cmake -S /usr/src/googletest -B "$deps/gtest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF
    locked cmake --build "$deps/gtest" -j "$jobs"
    cmake --install "$deps/gtest"
  ) >> "$log" 2>&1
  rc=$?
  set -e
  if [ "$rc" -ne 0 ]; then
    tail -40 "$log"
    echo "windows: building the static libraries failed; log in $log"
    exit 1
  fi

  rm -rf "$deps/src" "$deps/gtest"
  printf '%s\n' "$deps_versions" > "$prefix/.complete"
  elapsed "static zlib, libpng, libjpeg and GoogleTest from Debian's sources" "$t0"
}

for tool in "$triple-g++-posix" "$triple-objdump" dpkg-source; do
  command -v "$tool" > /dev/null || { echo "windows: $tool missing; run scripts/setup.sh windows" >&2; exit 1; }
done

if [ -f "$prefix/.complete" ]; then
  echo "windows: static libraries from the cache: $deps"
else
  build_dependencies
fi

t0=$(date +%s)
# Configured once; later runs only build. A tree whose cached toolchain file is gone (one
# configured before the toolchain files moved to cmake/toolchains) is configured afresh: CMake
# includes that file on every run, so the tree could not even regenerate itself.
fresh=()
if [ -f "$build/CMakeCache.txt" ] \
  && [ ! -f "$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")" ]; then
  fresh=(--fresh)
fi
if [ ! -f "$build/CMakeCache.txt" ] || [ ${#fresh[@]} -gt 0 ]; then
  mkdir -p "$build"
  locked cmake -S "$root" --preset windows -B "$build" "${fresh[@]}" -DVELMAR_WINDOWS_DEPS="$prefix" \
    > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
fi
locked cmake --build "$build" -j "$jobs" --target VelmarTwin_VST3 velmar_module_probe velmar_dsp_tests
elapsed "VST3, module probe and DSP tests cross-build" "$t0"

module="$build/VelmarTwin_artefacts/Release/VST3/Velmar Twin.vst3/Contents/x86_64-win/Velmar Twin.vst3"
[ -f "$module" ] || { echo "windows: no module at $module" >&2; exit 1; }
headers="$("$triple-objdump" -p "$module")"

failed=0
grep -qE "^Magic\s+020b" <<< "$headers" || { echo "windows: FAIL: not a PE32+ (x64) image"; failed=1; }
exports="$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$headers")"
for symbol in GetPluginFactory InitDll ExitDll; do
  if grep -qE "\] $symbol\$" <<< "$exports"; then
    echo "windows: exports $symbol"
  else
    echo "windows: FAIL: $symbol is not exported"; failed=1
  fi
done

# Windows' own DLLs only: a MinGW runtime DLL (libstdc++, libgcc, winpthread) or an image library
# here would make the module fail to load on a user's machine.
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|shlwapi|version|winmm|wininet|ws2_32|wsock32|rpcrt4|imm32|msvcrt|dwmapi|dxgi|opengl32|setupapi|crypt32|bcrypt|uxtheme|winspool\.drv|api-ms-win-.*)\.dll$'
while read -r dll; do
  if grep -qiE "$system_dlls" <<< "$dll"; then
    echo "windows: imports $dll"
  else
    echo "windows: FAIL: imports $dll, which Windows does not provide"; failed=1
  fi
done < <(sed -nE 's/^\s*DLL Name: (.*)$/\1/p' <<< "$headers" | sort -u)

# Under Debian's Wine (console only, no display): the module loaded as a Windows host loads it, and
# the DSP engine's tests as Windows executables.
wine="$(command -v wine64 || true)"
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
if [ -n "$wine" ]; then
  t0=$(date +%s)
  # Wine's own notes (setting up its prefix on the first run) go to stderr, kept apart.
  if WINEPREFIX="$build/wine" WINEDEBUG=-all "$wine" "$build/tests/windows/velmar_module_probe.exe" "Z:$module" \
       > "$build/module-probe-wine.log" 2> "$build/module-probe-wine.stderr"; then
    sed 's/^/windows: module under Wine: /' "$build/module-probe-wine.log"
  else
    cat "$build/module-probe-wine.log" "$build/module-probe-wine.stderr"
    echo "windows: FAIL: the module does not load under Wine"; failed=1
  fi
  elapsed "module load under Wine" "$t0"

  t0=$(date +%s)
  if WINEPREFIX="$build/wine" WINEDEBUG=-all "$wine" "$build/tests/windows/velmar_dsp_tests.exe" --gtest_brief=1 \
       > "$build/dsp-tests-wine.log" 2>&1; then
    echo "windows: DSP tests under Wine: $(grep -E '^\[  PASSED  \]' "$build/dsp-tests-wine.log" | tr -s ' ')"
  else
    cat "$build/dsp-tests-wine.log"
    echo "windows: FAIL: DSP tests under Wine"; failed=1
  fi
  elapsed "DSP tests under Wine" "$t0"
else
  echo "windows: no wine64; the cross-built DSP tests were not run"
fi

elapsed "Windows stage" "$started"
exit "$failed"
