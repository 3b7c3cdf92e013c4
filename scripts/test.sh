#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. The editor tests need a display,
# so the whole run sits under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMAR_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

xvfb-run -a --server-args="-screen 0 1920x1080x24" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc 2>/dev/null || echo 2)"
