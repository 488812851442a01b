#!/usr/bin/env bash
# Fails when a C++ file differs from what .clang-format makes of it; --fix rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/zanvo-format.$$; then
  grep -oE '^[^ :]+:[0-9]+:[0-9]+: (error|warning)' /tmp/zanvo-format.$$ | cut -d: -f1,2 | sort -u -t: -k1,1 |
    sed 's/^/format: /' >&2
  echo "format: run tools/format-check.sh --fix" >&2
  rm -f /tmp/zanvo-format.$$
  exit 1
fi
rm -f /tmp/zanvo-format.$$
