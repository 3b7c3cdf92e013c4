#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. The editor tests need a display,
# so the whole run sits under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMAR_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
# The Windows x64 VST3, cross-built with MinGW-w64; checked for its exports and that it imports
# only Windows' own DLLs, then loaded under Wine with the DSP tests built for Windows.
bash "$root/scripts/windows-build.sh"

xvfb-run -a --server-args="-screen 0 1920x1080x24" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc 2>/dev/null || echo 2)"

# The same tests again under AddressSanitizer, UndefinedBehaviorSanitizer and ThreadSanitizer,
# and each fuzz target for a minute, in build trees of their own (build-asan, build-tsan).
# VELMAR_SKIP_SANITIZERS=1 leaves them out of a quick local run.
if [ "${VELMAR_SKIP_SANITIZERS:-0}" != 1 ]; then
  bash "$root/scripts/sanitizer-tests.sh"
fi
