#!/usr/bin/env bash
# Makes the README's pictures again from the editor itself: docs/framing.png shows a preset
# picture framed on the canvas. Needs the test tree (tools/test.sh builds it).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
arch=$(windows_run_arch)
cmake --build "$build/$arch" --target readme_pictures
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }
"$root/tools/wine-run.sh" --prefix "$build/$arch/wineprefix" "$build/$arch/tests/windows/readme_pictures.exe" \
  "$(windows_path "$root/editor/resources/images/surprised.png")" "$(windows_path "$root/docs/framing.png")"
echo "$root/docs/framing.png"
