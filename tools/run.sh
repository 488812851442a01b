#!/usr/bin/env bash
# The run command: sets up what is missing, builds, and starts the editor under Wine.
# With a display the editor runs there. Without one it runs on a virtual display, and the
# command succeeds only once the main window is shown and drawn: it saves a screenshot of
# that window, prints its path, and ends the editor, Wine and the display it started.
set -euo pipefail
. "$(dirname "$0")/common.sh"
# Seconds spent in each step, printed on one line at the end.
took=() mark=$SECONDS
lap() { took+=("$1 $((SECONDS - mark)) s"); mark=$SECONDS; }
breakdown() { local IFS=,; echo "run: ${took[*]}" | sed 's/,/, /g'; }

"$root/tools/setup.sh" --run
lap set-up
arch=$(windows_run_arch)
"$root/tools/build-deps.sh" $(deps_of "$arch")
lap libraries
configure_windows "$arch" "$(windows_toolchain "$arch")" OFF
lap configure
cmake --build "$build/$arch" --target programs
lap build
exe=$build/$arch/editor/zanvo.exe
export ZANVO_WINEPREFIX=$build/$arch/wineprefix
if [ -n "${DISPLAY:-}" ]; then
  breakdown
  exec "$root/tools/wine-run.sh" "$exe"
fi

# Generous: the first start also makes the Wine prefix, which takes minutes on a busy machine.
limit=${ZANVO_RUN_WAIT:-900}
shot=$build/zanvo-screenshot.png
failed_shot=$build/zanvo-screenshot-failed.png
rm -f "$shot" "$failed_shot"
work=$(mktemp -d)
xvfb_pid= app=

stop() {
  trap '' INT TERM
  if [ -n "$app" ]; then
    WINEPREFIX=$ZANVO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
    # wine-run.sh ends by itself once its program is gone; whatever is left of it goes too.
    for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    WINEPREFIX=$ZANVO_WINEPREFIX timeout 30 /usr/lib/wine/wineserver -w 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  [ -n "${DISPLAY:-}" ] && import -window root "$failed_shot" 2>/dev/null &&
    echo "run: screenshot of the virtual display: $failed_shot" >&2
  if [ -s "$work/editor.log" ]; then
    echo "run: the editor's last output:" >&2
    tail -n 20 "$work/editor.log" | sed 's/^/  /' >&2
  fi
  echo "run: FAILED: $*" >&2
  exit 1
}

# What this part calls; the set-up checks them too, but a gap there shows here by name.
for tool in Xvfb xdotool xwininfo import identify setsid; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/setup.sh installs it)"
done
read -r DISPLAY xvfb_pid < <("$root/tools/xvfb-start.sh") || true
[ -n "$xvfb_pid" ] && [ "$DISPLAY" != : ] || fail "Xvfb did not start"
export DISPLAY
# A session of its own, so that everything it starts can be ended together.
setsid "$root/tools/wine-run.sh" "$exe" </dev/null >"$work/editor.log" 2>&1 &
app=$!

# The X window of the editor's main window: mapped, titled Zanvo, 270 pixels wide.
main_window() {
  local id width
  for id in $(xdotool search --onlyvisible --name '^Zanvo$' 2>/dev/null); do
    width=$(xwininfo -id "$id" 2>/dev/null | awk '/^ *Width:/ {print $2}')
    [ "$width" = 270 ] && { echo "$id"; return 0; }
  done
  return 1
}

# Drawn means more than a few flat colours (a window that is not drawn shows one: black or
# the desktop's); the same picture twice in a row means the first painting has finished.
state="did not appear within $limit s"
last= shown=
deadline=$((SECONDS + limit))
while [ $SECONDS -lt $deadline ]; do
  if ! kill -0 "$app" 2>/dev/null; then
    rc=0
    wait "$app" || rc=$?
    app=
    fail "zanvo.exe ended (exit code $rc) before its main window was shown"
  fi
  if id=$(main_window) && import -window "$id" "$work/window.png" 2>/dev/null &&
    read -r colours pixels < <(identify -format '%k %#\n' "$work/window.png" 2>/dev/null); then
    if [ "$colours" -ge 16 ]; then
      [ "$pixels" = "$last" ] && { shown=1; break; }
      last=$pixels
      state="was drawn but kept changing for $limit s"
    else
      last=
      state="was shown but stayed undrawn for $limit s (its screenshot has $colours colour(s))"
    fi
  fi
  sleep 1
done
[ -n "$shown" ] || fail "the main window (Zanvo, 270 wide) $state"
cp "$work/window.png" "$shot"
lap "until the window showed"
echo "Zanvo showed its main window on a virtual display; screenshot: $shot"
breakdown
