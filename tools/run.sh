#!/usr/bin/env bash
# The run command: sets up what is missing, builds, and starts the editor under Wine.
# Without a display it runs on a virtual one, saves a screenshot and prints its path.
set -euo pipefail
. "$(dirname "$0")/common.sh"
"$root/tools/setup.sh"
build_windows
arch=$(windows_run_arch)
exe=$build/$arch/editor/zanvo.exe
export ZANVO_WINEPREFIX=$build/$arch/wineprefix
if [ -n "${DISPLAY:-}" ]; then
  exec "$root/tools/wine-run.sh" "$exe"
fi
read -r DISPLAY xvfb_pid < <("$root/tools/xvfb-start.sh")
export DISPLAY
"$root/tools/wine-run.sh" "$exe" &
app=$!
shot=$build/zanvo-screenshot.png
for _ in $(seq 60); do
  xdotool search --name '^Zanvo$' >/dev/null 2>&1 && break
  sleep 1
done
sleep 3
import -window root "$shot"
echo "Zanvo is running on a virtual display; screenshot: $shot"
kill $app 2>/dev/null || true
WINEPREFIX=$ZANVO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
kill "$xvfb_pid" 2>/dev/null || true
