#!/usr/bin/env bash
# The instrumented test stages, built with Clang in build trees of their own:
#
#   asan  build-asan, AddressSanitizer + UndefinedBehaviorSanitizer: the unit, DSP, host-level,
#         renderer, soak and fuzz-replay tests (the host-level tests load the bundle built there)
#   fuzz  the same tree: each libFuzzer target from its seed corpus and past findings, for a fixed
#         number of inputs from a fixed seed (about half a minute of one core each, one target per
#         core at a time; the fuzz label's tests replay the corpora and past findings in full), so
#         the run's length does not depend on the machine's load (its path still varies a little
#         between runs, so findings are kept in build-asan/fuzz-findings to replay);
#         VELMAR_FUZZ_SECONDS=N explores for N seconds per target from a random seed instead. New
#         inputs go to a scratch folder, never into the repository
#   tsan  build-tsan, ThreadSanitizer: the concurrency tests
#
# Usage: scripts/sanitizer-tests.sh [asan|fuzz|tsan ...]   (no argument: all three, in that order)
# Longer runs: VELMAR_FUZZ_SECONDS, VELMAR_SOAK_SECONDS, VELMAR_CONCURRENCY_SECONDS.
# Build directories: VELMAR_ASAN_BUILD_DIR, VELMAR_TSAN_BUILD_DIR (default the "asan" and "tsan"
# presets' trees). Every configure and compile runs under the shared build lock (VELMAR_BUILD_LOCK,
# scripts/lib/common.sh); the tests and fuzzers run outside it.
set -euo pipefail
velmar_tag=sanitizers
# shellcheck source-path=SCRIPTDIR source=lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
asan_dir="${VELMAR_ASAN_BUILD_DIR:-$root/build-asan}"
tsan_dir="${VELMAR_TSAN_BUILD_DIR:-$root/build-tsan}"
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(asan fuzz tsan)

supp="$root/tests/sanitizers"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"

# Each tree is configured once from its preset (Clang at -O1 with line tables, which keeps the
# instrumented framework quick to build and the reports readable); later runs only build.
configure() { # preset, tree
  if [ ! -f "$2/CMakeCache.txt" ]; then
    locked cmake -S "$root" --preset "$1" -B "$2"
  fi
}

build_asan() {
  local t0; t0=$(date +%s)
  configure asan "$asan_dir"
  locked cmake --build "$asan_dir" -j "$jobs" --target velmar_unit_tests velmar_concurrency_tests velmar_dsp_tests \
    velmar_host_tests velmar_render_tests velmar_soak_tests velmar_fuzz_replay_plugin velmar_fuzz_replay_render velmar_fuzzers
  elapsed "ASan/UBSan build" "$t0"
}

run_asan() {
  build_asan
  local t0; t0=$(date +%s)
  xvfb-run -a --server-args="-screen 0 1920x1080x24 -noreset" \
    ctest --test-dir "$asan_dir" -L '^(unit|concurrency|dsp|host|tools|soak|fuzz)$' --output-on-failure --no-tests=error -j "$jobs"
  elapsed "ASan/UBSan tests" "$t0"
}

# One libFuzzer target from its seeds and past findings; its report goes to stdout, which the
# caller keeps apart from the other targets'.
fuzz_target() { # name, inputs to run
  local name="$1" t0 bin work seeds=() dict=() budget=()
  if [ -n "${VELMAR_FUZZ_SECONDS:-}" ]; then
    budget=(-max_total_time="$VELMAR_FUZZ_SECONDS")
  else
    budget=(-seed=1 -runs="$2")
  fi
  t0=$(date +%s)
  bin="$asan_dir/tests/fuzz/velmar_fuzz_${name//-/_}"
  work="$(mktemp -d "${TMPDIR:-/tmp}/velmar-fuzz-$name.XXXXXX")"
  mkdir "$work/corpus"
  seeds=("$root/tests/fuzz/corpus/$name")
  [ -d "$root/tests/fuzz/regressions/$name" ] && seeds+=("$root/tests/fuzz/regressions/$name")
  [ "$name" = render-args ] || dict=("-dict=$root/tests/fuzz/xml.dict")
  # The first folder collects what the run discovers; the seed folders are only read.
  local rc=0
  "$bin" "${budget[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/" "${dict[@]}" "$work/corpus" "${seeds[@]}" > "$work/log" 2>&1 || rc=$?
  if [ "$rc" -eq 0 ]; then
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/log" | tr '\n' ' '
    echo
    rm -rf "$work"
  else
    local keep="$asan_dir/fuzz-findings/$name"
    mkdir -p "$keep"
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$keep"/ 2>/dev/null || true
    tail -n 60 "$work/log"
    echo "sanitizers: fuzz target $name failed; inputs kept in $keep, log in $work/log"
  fi
  elapsed "fuzzing $name" "$t0"
  return "$rc"
}

run_fuzz() {
  [ -x "$asan_dir/tests/fuzz/velmar_fuzz_state" ] || build_asan
  # Inputs per target for about half a minute each on one core. Longer exploration is for
  # developers: VELMAR_FUZZ_SECONDS. Each target runs on one core, so as many run at once as the
  # machine has cores, the longest first; each one's report is printed whole when it ends.
  local -A runs=([state]=5000 [presets]=4000 [render-args]=125000 [render-files]=20000)
  local name failed=0 reports pids=() names=() i
  reports="$(mktemp -d "${TMPDIR:-/tmp}/velmar-fuzz-reports.XXXXXX")"
  for name in render-args state presets render-files; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    fuzz_target "$name" "${runs[$name]}" > "$reports/$name" 2>&1 &
    pids+=($!)
    names+=("$name")
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed=1
    cat "$reports/${names[$i]}"
  done
  rm -rf "$reports"
  return "$failed"
}

run_tsan() {
  local t0; t0=$(date +%s)
  configure tsan "$tsan_dir"
  locked cmake --build "$tsan_dir" -j "$jobs" --target velmar_concurrency_tests
  elapsed "TSan build" "$t0"
  t0=$(date +%s)
  # Clang 14's ThreadSanitizer cannot map its shadow memory under the address randomisation of
  # newer kernels; the run goes without it.
  setarch "$(uname -m)" -R "$tsan_dir/tests/velmar_concurrency_tests"
  elapsed "TSan tests" "$t0"
}

for stage in "${stages[@]}"; do
  case "$stage" in
    asan) run_asan ;;
    fuzz) run_fuzz ;;
    tsan) run_tsan ;;
    *) echo "sanitizer-tests.sh: unknown stage '$stage' (asan, fuzz, tsan)" >&2; exit 2 ;;
  esac
done
