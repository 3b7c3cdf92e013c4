#!/usr/bin/env bash
# Checks that the project's C++ sources follow .clang-format (Debian's clang-format 14).
# With no argument every tracked source is checked; with a git revision, only the files changed
# since it. Prints the files that differ and how to fix them, and fails if there are any.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if [ $# -gt 0 ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$1" -- '*.cpp' '*.h' | grep -v '^tests/fuzz/corpus/' || true)
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' | grep -v '^tests/fuzz/corpus/')
fi

# A few files per clang-format run, on every core; the names of the files that differ come back.
# shellcheck disable=SC2016  # expanded by the inner shell
check='for f; do [ ! -f "$f" ] || clang-format --style=file "$f" | cmp -s - "$f" || echo "$f"; done'
unformatted=()
if [ ${#files[@]} -gt 0 ]; then
  mapfile -t unformatted < <(printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" sh -c "$check" sh | sort)
fi

if [ ${#unformatted[@]} -gt 0 ]; then
  echo "format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format:"
  printf '  %s\n' "${unformatted[@]}"
  echo "format: fix with: clang-format -i --style=file <files>"
  exit 1
fi
echo "format: ${#files[@]} files follow .clang-format"
