#!/usr/bin/env bash
# Installs the Debian packages a profile needs. Safe to run again: packages already present are
# skipped, so a warm machine pays only for the dpkg query.
#
#   setup.sh plugin   building, installing and running the plug-ins, the Standalone application
#                     and the renderer (what ./scripts/install.sh needs)
#   setup.sh test     all of that, plus the tests, benchmarks, the package check, the Windows
#                     cross-build and the sanitizer and fuzzing stage (what ./scripts/test.sh
#                     and CI need); the default
set -euo pipefail

profile="${1:-test}"

plugin_packages=(
  # toolchain
  cmake ninja-build g++ pkg-config
  # the framework's mends are applied to a copy of its modules at configure time
  patch
  # compiles are cached across build trees and clones
  ccache
  # the framework (JUCE 7 module sources and CMake config) and the system libraries it links
  juce-modules-source libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev
  libxrandr-dev libxcursor-dev libasound2-dev
  # the renderer reads FLAC and Ogg Vorbis and writes FLAC through the framework's codecs,
  # linked to Debian's libraries
  libflac-dev libvorbis-dev
  # text only renders when fontconfig has a configuration and at least one font
  fontconfig-config fonts-dejavu-core
)

test_packages=(
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # headless display for the editor tests
  xvfb xauth
  fontconfig fonts-wqy-microhei  # fc-list and a CJK face for the fallback text test; DejaVu has the other scripts
  # the Standalone application's test finds its window on the virtual display
  x11-utils
  # the LV2 bundle's metadata is checked with the LV2 validator (lv2_validate runs sordi's sord_validate)
  lv2-dev sordi
  # the package test checks the .deb, the desktop entry and the AppStream metadata as Debian does
  lintian desktop-file-utils appstream
  # the Windows cross-build (MinGW-w64 with POSIX threads), dpkg-source for the source packages
  # of the libraries it builds statically, and Wine to load its module and run its DSP tests
  g++-mingw-w64-x86-64-posix dpkg-dev wine64
  # the sanitizer and fuzzing stage: Clang with its sanitizer and libFuzzer runtimes, and the
  # symbolizer that turns their reports into file and line
  clang libclang-rt-14-dev llvm
  # the check that the sources follow .clang-format
  clang-format
)

case "$profile" in
  plugin) packages=("${plugin_packages[@]}") ;;
  test) packages=("${plugin_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [plugin|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup ($profile): all ${#packages[@]} packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi

echo "setup ($profile): installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
