#!/bin/sh
# Installs Debian's LV2 dynamics plug-ins the host-level benchmark compares against, builds the
# plug-in and the benchmark, and prints its table. Arguments go to the benchmark
# (--rounds, --seconds, --passes, --only). Not part of the tests: its figures are the machine's.
set -eu
cd "$(dirname "$0")/.."

peers="lsp-plugins-lv2 calf-plugins x42-plugins zam-plugins swh-lv2"
missing=""
for p in $peers; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

if [ ! -f build/build.ninja ]; then
    ./scripts/setup.sh test
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build --target velmar_host_bench
exec build/bench/velmar_host_bench "$@"
