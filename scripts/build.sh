#!/usr/bin/env bash
# Configures (once) and builds the given targets in ./build. Shared by the install and test
# commands so both reuse one build tree and the framework is compiled only once.
#
# VELMAR_TESTS=off configures a new tree without the tests and benchmarks, whose packages the
# install command does not bring; VELMAR_TESTS=on turns them on in a tree made that way. Unset,
# an existing tree keeps what it has and a new one gets them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMAR_BUILD_DIR:-$root/build}"
tests="${VELMAR_TESTS:-}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  with_tests=ON
  [ "$tests" = off ] && with_tests=OFF
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMAR_BUILD_TESTS=$with_tests
elif [ "$tests" = on ] && grep -q '^VELMAR_BUILD_TESTS:BOOL=OFF' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -DVELMAR_BUILD_TESTS=ON
fi
jobs="$(nproc 2>/dev/null || echo 2)"
if [ $# -gt 0 ]; then
  cmake --build "$build" -j "$jobs" --target "$@"
else
  cmake --build "$build" -j "$jobs"
fi
