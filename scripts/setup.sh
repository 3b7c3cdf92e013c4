#!/usr/bin/env bash
# Installs the Debian packages one or more profiles need. Safe to run again: packages already
# present are skipped, so a warm machine pays only for the dpkg query.
#
#   setup.sh plugin      building, installing and running the plug-ins, the Standalone application
#                        and the renderer (what ./scripts/install.sh needs)
#   setup.sh test        all of that, plus the tests, benchmarks, the package check, the Windows
#                        cross-build and the sanitizer and fuzzing stage (what ./scripts/test.sh
#                        and CI need); the default. It is made of these, which can be asked for
#                        on their own:
#     setup.sh native-tests  the tests, benchmarks and package check of the native build
#     setup.sh windows       the Windows cross-build and Wine (./scripts/windows-build.sh)
#     setup.sh sanitizers    Clang and its runtimes (./scripts/sanitizer-tests.sh)
#     setup.sh format        clang-format (./scripts/check-format.sh)
#   setup.sh arm64       the ARM64 cross-build: adds the arm64 architecture, the cross toolchain,
#                        qemu-user and the libraries' arm64 builds (./scripts/arm64-build.sh
#                        runs it itself, so the test command brings them on the stage's first run)
#   setup.sh peers       Debian's LV2 dynamics plug-ins the host-level benchmark compares against
#                        (./scripts/bench-peers.sh runs it itself)
#
# Several profiles may be given at once: setup.sh test arm64 peers.
set -euo pipefail
velmar_tag=setup
# shellcheck source-path=SCRIPTDIR source=lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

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
  # the LV2 plug-in is built against Debian's LV2 headers
  lv2-dev
  # the renderer reads FLAC and Ogg Vorbis and writes FLAC through the framework's codecs,
  # linked to Debian's libraries
  libflac-dev libvorbis-dev
  # text only renders when fontconfig has a configuration and at least one font
  fontconfig-config fonts-dejavu-core
)

native_tests_packages=(
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # headless display for the editor tests
  xvfb xauth
  fontconfig fonts-wqy-microhei  # fc-list and a CJK face for the fallback text test; DejaVu has the other scripts
  # the Standalone application's test finds its window on the virtual display
  x11-utils
  # the LV2 bundle's metadata is checked with the LV2 validator (lv2_validate runs sordi's sord_validate)
  lv2-dev sordi
  # the LV2 bundle is loaded, run and saved through lilv as LV2 hosts do, and renders a file
  # through lv2file
  liblilv-dev lv2file
  # the package test checks the .deb, the desktop entry and the AppStream metadata as Debian does
  lintian desktop-file-utils appstream
)

windows_packages=(
  # the Windows cross-build (MinGW-w64 with POSIX threads), dpkg-source for the source packages
  # of the libraries it builds statically, and Wine to load its module and run its DSP tests
  g++-mingw-w64-x86-64-posix dpkg-dev wine64
)

sanitizers_packages=(
  # the sanitizer and fuzzing stage: Clang with its sanitizer and libFuzzer runtimes, and the
  # symbolizer that turns their reports into file and line
  clang libclang-rt-14-dev llvm
)

format_packages=(
  # the check that the sources follow .clang-format
  clang-format
)

arm64_packages=(
  # the cross compiler and the emulator the cross-built programs and checks run under
  crossbuild-essential-arm64 qemu-user
  # the arm64 builds of the libraries the framework links (those of the plugin profile, plus the
  # image libraries its pkg-config asks for), of the codecs the renderer's hosting library links
  # (the LV2 probe's too) and of GoogleTest for the DSP tests
  libfreetype-dev:arm64 libfontconfig1-dev:arm64 libx11-dev:arm64 libxext-dev:arm64
  libxinerama-dev:arm64 libxrandr-dev:arm64 libxcursor-dev:arm64 libasound2-dev:arm64
  libpng-dev:arm64 libjpeg-dev:arm64 zlib1g-dev:arm64
  libflac-dev:arm64 libvorbis-dev:arm64 libogg-dev:arm64
  libgtest-dev:arm64 libstdc++6:arm64
)

peers_packages=(
  # the LV2 dynamics plug-ins in the benchmark's table
  lsp-plugins-lv2 calf-plugins x42-plugins zam-plugins swh-lv2
)

usage() { echo "usage: $0 [plugin|test|native-tests|windows|sanitizers|format|arm64|peers ...]" >&2; exit 2; }

profiles=("$@")
[ ${#profiles[@]} -gt 0 ] || profiles=(test)
packages=()
for profile in "${profiles[@]}"; do
  case "$profile" in
    plugin) packages+=("${plugin_packages[@]}") ;;
    test) packages+=("${plugin_packages[@]}" "${native_tests_packages[@]}" "${windows_packages[@]}"
                     "${sanitizers_packages[@]}" "${format_packages[@]}") ;;
    native-tests) packages+=("${native_tests_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    sanitizers) packages+=("${sanitizers_packages[@]}") ;;
    format) packages+=("${format_packages[@]}") ;;
    arm64)
      # The arm64 packages come from the same archive once dpkg knows the architecture; the
      # package index for it is fetched with the installation below.
      if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        $sudo dpkg --add-architecture arm64
      fi
      packages+=("${arm64_packages[@]}") ;;
    peers) packages+=("${peers_packages[@]}") ;;
    *) usage ;;
  esac
done
# A package that two profiles name is counted once.
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++')

install_packages "setup (${profiles[*]})" "${packages[@]}"
