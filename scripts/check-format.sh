#!/usr/bin/env bash
# Checks that every C++ source under src and tests is as clang-format (the repository's
# .clang-format) writes it; names each file that is not. Fix with: clang-format -i FILE...
set -uo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format: clang-format is missing"; exit 127; }
mapfile -d '' files < <(find src tests -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
[ ${#files[@]} -gt 0 ] || { echo "format: no sources found"; exit 1; }
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  printf 'format: not as clang-format writes it: %s\n' "${bad[@]}"
  exit 1
fi
echo "format: ${#files[@]} files ok"
