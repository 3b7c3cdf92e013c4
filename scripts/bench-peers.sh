#!/usr/bin/env bash
# Installs Debian's LV2 dynamics plug-ins the host-level benchmark compares against (with the
# test profile's packages, which the benchmark's build needs), builds the plug-in and the
# benchmark in ./build through scripts/build.sh, under the shared build lock, and prints its
# table. Arguments go to the benchmark (--rounds, --seconds, --passes, --only). Not part of the
# tests: its figures are the machine's.
set -euo pipefail
velmar_tag=bench
# shellcheck source-path=SCRIPTDIR source=lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
build="${VELMAR_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh" test peers
# The benchmarks are built with the tests; a tree the install command made without them gets them.
VELMAR_TESTS=on bash "$root/scripts/build.sh" velmar_host_bench
exec "$build/bench/velmar_host_bench" "$@"
