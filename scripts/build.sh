#!/usr/bin/env bash
# Configures (once, from the "release" preset) and builds the given targets in ./build. Shared by
# the install and test commands so both reuse one build tree and the framework is compiled only
# once. The configure and the build run under the shared build lock (scripts/lib/common.sh).
#
# VELMAR_TESTS=off configures a new tree without the tests and benchmarks, whose packages the
# install command does not bring; VELMAR_TESTS=on turns them on in a tree made that way. Unset,
# an existing tree keeps what it has and a new one gets them.
#
# Environment: VELMAR_BUILD_DIR (default ./build, the preset's tree), VELMAR_TESTS,
# VELMAR_BUILD_LOCK (default /tmp/velmar-build.lock; "none" when the caller already holds it).
set -euo pipefail
velmar_tag=build
# shellcheck source-path=SCRIPTDIR source=lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
build="${VELMAR_BUILD_DIR:-$root/build}"
tests="${VELMAR_TESTS:-}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  with_tests=ON
  [ "$tests" = off ] && with_tests=OFF
  locked cmake -S "$root" --preset release -B "$build" -DVELMAR_BUILD_TESTS=$with_tests
elif [ "$tests" = on ] && grep -q '^VELMAR_BUILD_TESTS:BOOL=OFF' "$build/CMakeCache.txt"; then
  locked cmake -S "$root" -B "$build" -DVELMAR_BUILD_TESTS=ON
fi
if [ $# -gt 0 ]; then
  locked cmake --build "$build" -j "$jobs" --target "$@"
else
  locked cmake --build "$build" -j "$jobs"
fi
