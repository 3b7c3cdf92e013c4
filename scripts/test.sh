#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. The editor tests need a display,
# so the whole run sits under a virtual X server.
#
# For a quicker local run, stages can be left out:
#   VELMAR_SKIP_SETUP=1        no package check (the machine is already set up)
#   VELMAR_SKIP_WINDOWS=1      no Windows cross-build and Wine check
#   VELMAR_SKIP_ARM64=1        no ARM64 cross-build, .deb and qemu check
#   VELMAR_SKIP_SANITIZERS=1   no sanitizer and fuzzing stage
# CI (CI=true) ignores them and runs every stage.
set -euo pipefail
velmar_tag="test"
# shellcheck source-path=SCRIPTDIR source=lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
build="${VELMAR_BUILD_DIR:-$root/build}"

skip() {
  [ "${CI:-}" != true ] && [ "${!1:-0}" = 1 ]
}

# Each stage's wall-clock time (timed, from scripts/lib/common.sh), printed as a table when the
# run ends, passed or failed. Every stage that compiles takes the shared build lock itself.
trap print_timings EXIT

if skip VELMAR_SKIP_SETUP; then
  echo "test: setup skipped (VELMAR_SKIP_SETUP=1)"
else
  timed "packages (setup.sh test)" bash "$root/scripts/setup.sh" test
fi
# The sources follow .clang-format, before anything is built.
timed "format check" bash "$root/scripts/check-format.sh"

timed "native build (configure, plug-ins, tools, tests)" env VELMAR_TESTS=on bash "$root/scripts/build.sh"

# The Windows x64 VST3, cross-built with MinGW-w64; checked for its exports and that it imports
# only Windows' own DLLs, then loaded under Wine with the DSP tests built for Windows.
if skip VELMAR_SKIP_WINDOWS; then
  echo "test: Windows build skipped (VELMAR_SKIP_WINDOWS=1)"
else
  timed "Windows: cross-build, module and DSP tests" bash "$root/scripts/windows-build.sh"
fi

# The Linux ARM64 plug-ins, Standalone application, renderer and .deb, cross-built for aarch64;
# under qemu-user the DSP tests built for arm64 run, and the VST3 and the LV2 bundle (as built and
# as packaged) are loaded as hosts load them and process audio.
if skip VELMAR_SKIP_ARM64; then
  echo "test: ARM64 build skipped (VELMAR_SKIP_ARM64=1)"
else
  timed "ARM64: cross-build, package, probes" bash "$root/scripts/arm64-build.sh"
fi

# The virtual display stays up between test programs (-noreset): by default it resets whenever its
# last client leaves, and a program that connects meanwhile is turned away.
timed "ctest (native tree)" xvfb-run -a --server-args="-screen 0 1920x1080x24 -noreset" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"

# The same tests again under AddressSanitizer, UndefinedBehaviorSanitizer and ThreadSanitizer,
# and each fuzz target for half a minute, in build trees of their own (build-asan, build-tsan).
if skip VELMAR_SKIP_SANITIZERS; then
  echo "test: sanitizer stage skipped (VELMAR_SKIP_SANITIZERS=1)"
else
  timed "ASan/UBSan: build and tests" bash "$root/scripts/sanitizer-tests.sh" asan
  timed "fuzzing: seeded exploration" bash "$root/scripts/sanitizer-tests.sh" fuzz
  timed "TSan: build and concurrency tests" bash "$root/scripts/sanitizer-tests.sh" tsan
fi
