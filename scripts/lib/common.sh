# What the project's scripts share, sourced by each of them (bash only):
#
#   root          the repository's top folder
#   jobs          parallel compiles (the machine's cores)
#   sudo          "sudo", or empty when already root
#   locked CMD    runs CMD under the shared build lock
#   elapsed WHAT T0, timed NAME CMD, print_timings
#                 stage times, prefixed with $velmar_tag
#   install_packages TAG PACKAGE...
#                 installs what of a package list is missing
#
# Environment: VELMAR_BUILD_LOCK (default /tmp/velmar-build.lock; "none" when the caller already
# holds it, as flock would wait forever).

# shellcheck shell=bash
# shellcheck disable=SC2034  # the variables here are read by the scripts that source this file

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
started=$(date +%s)
velmar_tag="${velmar_tag:-velmar}"

sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo

# Everything that compiles (CMake's configure and build, make, the compiler itself) runs under one
# lock, so builds started side by side by different trees, clones or users queue up instead of
# sharing the cores and running out of memory. Only the compiling waits: tests and checks run
# outside it.
lock="${VELMAR_BUILD_LOCK:-/tmp/velmar-build.lock}"
locked() { if [ "$lock" = none ]; then "$@"; else flock "$lock" "$@"; fi; }

# One step's wall-clock time, from a start taken with $(date +%s).
elapsed() { echo "$velmar_tag: $1 took $(( $(date +%s) - $2 )) s"; }

# Each stage's wall-clock time and result, kept for print_timings's table; the stage's own exit
# status is returned.
timings=()
timed() {
  local name="$1" t0 rc=0
  shift
  t0=$(date +%s)
  "$@" || rc=$?
  timings+=("$(printf '| %-44s | %6d s | %s |' "$name" "$(( $(date +%s) - t0 ))" "$([ "$rc" -eq 0 ] && echo ok || echo "failed ($rc)")")")
  return "$rc"
}
print_timings() {
  echo
  echo "$velmar_tag: time per stage"
  printf '| %-44s | %8s | %s |\n' stage time result
  printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "----------" "--------"
  [ ${#timings[@]} -eq 0 ] || printf '%s\n' "${timings[@]}"
  printf '| %-44s | %6d s | |\n' "whole run" "$(( $(date +%s) - started ))"
}

# Installs the named Debian packages that are not installed yet (an arch-qualified name such as
# libx11-dev:arm64 names that architecture's build), without recommends. A machine that has them
# all pays only for the dpkg query. Runs unattended, as CI runs it: as root with no terminal, or
# through sudo, which would drop DEBIAN_FRONTEND from the environment if it were only exported.
install_packages() {
  local tag="$1" p missing=()
  shift
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "$tag: all $# packages present"
    return 0
  fi
  echo "$tag: installing ${missing[*]}"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
