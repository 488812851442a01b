#!/usr/bin/env bash
# Starts the shipped 32-bit programs (build/win32/ship/Zanvo, stripped as they ship) on a
# short smoke set: their manifests and headers, the editor's main window (active from the
# start) and Esc, the error boxes of a missing companion or update library, and the stack
# check of external calls.
# Where the kernel runs no 32-bit code, qemu-i386 runs it, registered through binfmt_misc
# for this script only. One line per check; non-zero exit when a check fails.
#   smoke32.sh [--emulate]    --emulate: qemu-i386 even where the host runs 32-bit code
# The Wine prefix (64-bit with the 32-bit side, as on 64-bit Windows, so that Wine's own
# services run natively) is kept as a tarball in ZANVO_CACHE (default /var/cache/zanvo).
set -euo pipefail
. "$(dirname "$0")/common.sh"

emulate=0
[ "${1:-}" = --emulate ] && emulate=1
out=$build/win32/smoke32-run
bin=/usr/lib/wine
binfmt=/proc/sys/fs/binfmt_misc

if [ -z "${ZANVO_SMOKE32_INNER:-}" ]; then
  # Built before anything is registered: while qemu takes 32-bit files, common.sh would
  # take this host for one that runs them and switch the trees.
  mkdir -p "$out"
  build_windows >"$out/build.log" 2>&1 || { echo "FAIL build (see $out/build.log)"; exit 1; }
  cmake --build "$build/win32" --target zanvo_package >>"$out/build.log" 2>&1 ||
    { echo "FAIL package (see $out/build.log)"; exit 1; }
  host_runs_32bit || emulate=1
  # Beside emulated programs the probe runs natively, from the x86-64 tree.
  probe_tree=win32
  if [ $emulate = 1 ] && [ -f "$build/win64/build.ninja" ]; then
    cmake --build "$build/win64" --target smoke_probe >>"$out/build.log" 2>&1 ||
      { echo "FAIL build (see $out/build.log)"; exit 1; }
    probe_tree=win64
  fi
  export ZANVO_SMOKE32_PROBE=$build/$probe_tree/tests/smoke32/smoke_probe.exe
  # A binfmt_misc of its own (newer kernels give one to each user namespace) leaves the
  # rest of the machine untouched; in a process namespace of its own, whatever it starts
  # ends with it, even when unshare is killed outright.
  ns=(unshare --user --map-root-user --mount --pid --fork --kill-child --mount-proc)
  if [ $emulate = 1 ] && "${ns[@]}" sh -c "mount -t binfmt_misc binfmt_misc $binfmt" 2>/dev/null; then
    export ZANVO_SMOKE32_INNER=1
    "${ns[@]}" -- bash "$0" --emulate &
    inner=$!
    # unshare keeps signals to itself: the script inside gets them and cleans up.
    trap 'kill -TERM $(cat "/proc/$inner/task/$inner/children" 2>/dev/null) 2>/dev/null || true' INT TERM HUP
    while :; do
      wait "$inner" && status=0 || status=$?
      kill -0 "$inner" 2>/dev/null || exit "$status"
    done
  fi
fi

registered=()
mounted=0
xvfb_pid=
pid=
failed=0
export WINEPREFIX=$out/prefix WINEDEBUG=-all LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

cleanup() {
  set +e
  trap '' INT TERM HUP
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -d "$WINEPREFIX" ] && "$bin/wineserver" -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  for entry in "${registered[@]}"; do [ -e "$entry" ] && echo -1 >"$entry"; done
  [ $mounted = 1 ] && umount "$binfmt"
}
trap cleanup EXIT
trap 'echo "smoke32: interrupted"; exit 130' INT TERM HUP

# ---- 32-bit code through qemu-i386 ---------------------------------------------------

register_qemu() {
  command -v qemu-i386 >/dev/null || { echo "FAIL qemu-i386 is missing (Debian: qemu-user)"; exit 1; }
  if [ -n "${ZANVO_SMOKE32_INNER:-}" ] || [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt" || { echo "FAIL binfmt_misc cannot be mounted"; exit 1; }
    mounted=1
  fi
  # i386 ELF headers: executables (type 2) and position-independent ones (type 3).
  local type name
  for type in 2 3; do
    name=$binfmt/zanvo-smoke32-i386-$type
    [ -e "$name" ] && echo -1 >"$name"  # left by a run that was killed
    registered+=("$name")
    printf '%s' ":zanvo-smoke32-i386-$type:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x0$type\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff:$(command -v qemu-i386):F" \
      >"$binfmt/register" || { echo "FAIL qemu-i386 cannot be registered"; exit 1; }
  done
  host_runs_32bit || { echo "FAIL 32-bit code does not run after registering qemu-i386"; exit 1; }
}

if [ $emulate = 1 ]; then
  register_qemu
  where="global binfmt_misc, removed at the end"
  [ -n "${ZANVO_SMOKE32_INNER:-}" ] && where="binfmt_misc of its own namespace"
  echo "smoke32: 32-bit code runs under qemu-i386 ($where)"
else
  echo "smoke32: the host runs 32-bit code itself"
fi

# ---- display and prefix --------------------------------------------------------------

# A display of its own: keys and clicks go to nobody else's windows.
read -r DISPLAY xvfb_pid < <("$root/tools/xvfb-start.sh")
export DISPLAY

prefix_ok() {
  local w=$WINEPREFIX/drive_c/windows
  [ -f "$WINEPREFIX/.zanvo-ready" ] && [ -f "$WINEPREFIX/system.reg" ] &&
    [ -f "$w/system32/kernel32.dll" ] && [ -f "$w/syswow64/kernel32.dll" ] && [ -f "$w/syswow64/user32.dll" ]
}

cache=${ZANVO_CACHE:-/var/cache/zanvo}
key=$("$bin/wine64" --version | tr -cs 'A-Za-z0-9.' - | sed 's/-$//')-$(sha256sum "$root/tools/wine-prefix.sh" | cut -c1-12)
tarball=$cache/wow64-prefix-$key.tar.zst
mkdir -p "$cache"
started_at=$SECONDS
exec 8>"$cache/.wow64-prefix.lock"
flock -w 1800 8 || { echo "FAIL prefix: the cache stayed locked"; exit 1; }
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
prefix_from=cache
if ! { [ -f "$tarball" ] && zstd -q -t "$tarball" 2>/dev/null &&
       tar --zstd -C "$WINEPREFIX" -xf "$tarball" 2>/dev/null && prefix_ok; }; then
  prefix_from=new
  rm -rf "$WINEPREFIX" "$tarball"
  # With qemu registered, wineboot fills the 32-bit side (syswow64) too. In the
  # background, so that a signal is handled at once.
  timeout 1500 "$root/tools/wine-prefix.sh" >"$out/prefix.log" 2>&1 &
  pid=$!
  wait "$pid" || true
  pid=
  "$bin/wineserver" -w 2>/dev/null || true
  prefix_ok || { echo "FAIL prefix: not made (see $out/prefix.log)"; exit 1; }
  rm -f "$cache"/wow64-prefix-*.tar.zst
  tar --zstd -C "$WINEPREFIX" -cf "$tarball.$$" . && mv "$tarball.$$" "$tarball"
fi
flock -u 8
exec 8>&-
echo "ok   prefix ($prefix_from, $((SECONDS - started_at)) s)"

# ---- helpers -------------------------------------------------------------------------

probe_exe=$ZANVO_SMOKE32_PROBE
probe_loader=$bin/wine
pe=$(od -An -tu4 -j60 -N4 "$probe_exe" | tr -d ' ')
[ "$(od -An -tx2 -j$((pe + 4)) -N2 "$probe_exe" | tr -d ' ')" = 8664 ] && probe_loader=$bin/wine64
probe_out=$out/probe.txt

# The probe's facts in $probe_out. Its output goes to a file: Wine's helpers started with
# it would keep a pipe open.
probe() { "$probe_loader" "$probe_exe" "$@" </dev/null >"$probe_out" 2>>"$out/wine.log"; }
fact() { sed -n "s/^$1 //p" "$probe_out" | head -n1; }

# Starts a Windows program in the background: $pid, until it has been waited for.
start() { # folder program args...
  local folder=$1
  shift
  (cd "$folder" && exec "$bin/wine" "$@" </dev/null >>"$out/wine.log" 2>&1) &
  pid=$!
}

# Ends the program started last if it still runs.
stop() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
  fi
}

# Where X shows window $win: $x $y $width.
geometry() {
  eval "$(xwininfo -id "$win" | awk '/Absolute upper-left X/{print "x="$4} /Absolute upper-left Y/{print "y="$4} /Width:/{print "width="$2}')"
}

# Polls for X to show window $win $1 wide (it follows Windows' size a moment later).
x_width_becomes() { # width seconds
  local deadline=$((SECONDS + $2))
  geometry
  while [ "$width" != "$1" ] && [ $SECONDS -lt $deadline ]; do
    sleep 0.5
    geometry
  done
  [ "$width" = "$1" ]
}

# Polls for an X window titled $1 while process $2 lives: $win and its geometry.
wait_window() { # caption pid seconds
  local deadline=$((SECONDS + $3))
  win=
  while [ $SECONDS -lt $deadline ] && kill -0 "$2" 2>/dev/null; do
    win=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    if [ -n "$win" ]; then
      geometry
      return 0
    fi
    sleep 1
  done
  return 1
}

# Clicks the title bar of window $win (caption $1) until the probe sees it active, then
# presses key $2, as a user would.
press() { # caption key
  local deadline=$((SECONDS + 90))
  while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
    geometry
    xdotool mousemove $((x + width / 3)) $((y + 10)) click 1 || true
    if probe "$1" 10 --active; then
      xdotool key "$2"
      return 0
    fi
  done
  return 1
}

# Polls for the program started last to end: $rc.
wait_exit() { # seconds
  local deadline=$((SECONDS + $1))
  while [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do sleep 0.5; done
  kill -0 "$pid" 2>/dev/null && return 1
  rc=0
  wait "$pid" || rc=$?
  pid=
}

# How the program started last stands, for a failure message: $state.
state() {
  if [ -z "$pid" ]; then
    state="ended"
  elif kill -0 "$pid" 2>/dev/null; then
    state="running, $(awk -v hz="$(getconf CLK_TCK)" '{print int(($14 + $15) / hz)}' "/proc/$pid/stat" 2>/dev/null || true) s of CPU"
  else
    rc=0
    wait "$pid" || rc=$?
    pid=
    state="ended with $rc"
  fi
}

result() { # name started_at problem (empty: passed) screenshot
  if [ -z "$3" ]; then
    echo "ok   $1 ($(($SECONDS - $2)) s)"
  else
    import -window root "$out/$4.png" 2>/dev/null || true
    state
    echo "FAIL $1: $3; program $state after $(($SECONDS - $2)) s (screen: $out/$4.png)"
    failed=1
  fi
}

# The program started last shows the fatal error box "错误" with `message`; answered
# with Enter, the program ends with -1.
expect_fatal_box() { # message
  if ! wait_window 错误 "$pid" 600; then
    if wait_exit 0; then problem="ended with $rc and no error box"; else problem="no error box"; fi
    return
  fi
  probe 错误 30 || true
  if [ "$(fact message)" != "$1" ]; then
    problem="the box says “$(fact message)”"
    return
  fi
  press 错误 Return || { problem="the box could not be answered"; return; }
  wait_exit 120 || { problem="still running after the box"; return; }
  [ "$rc" = 255 ] || problem="exit code $rc, not -1"
}

fatal() { printf '运行时出错!\\r\\n\\r\\n%s\\r\\n' "$1"; }
editor=$build/win32/ship/Zanvo
welcome=可将图片文件拖动至本窗口

# One Wine session for all checks; its services start from the probe rather than from
# a program under test, which would also wait for them.
"$bin/wineserver" -p
probe nothing 0 || true

# ---- 0. the shipped programs' manifests and headers ------------------------------------
t=$SECONDS
problem=$(/usr/bin/python3 "$root/tests/windows/shipped_manifest_check.py" "$editor/zanvo.exe" "$editor/update.exe" |
  grep -v ': manifest and header as shipped$' | tr '\n' ' ') || true
result "zanvo.exe and update.exe ask for asInvoker, name Vista to 10/11 as supported and are large-address-aware" \
  $t "$problem" manifests

# ---- 1. zanvo.exe: main window, status text, Esc -------------------------------------
t=$SECONDS
problem=
start "$editor" zanvo.exe
if ! wait_window Zanvo "$pid" 600; then
  problem="no main window"
elif ! probe Zanvo 120 --status "$welcome"; then
  problem="status bar reads “$(fact status)”"
elif [ "$(fact size | cut -d' ' -f1)" != 270 ]; then
  problem="main window $(fact size | cut -d' ' -f1) wide"
elif ! x_width_becomes 270 30; then
  problem="main window 270 wide to Windows, $width on the display"
elif ! probe Zanvo 60 --active; then
  # Before any click: a user who starts the editor types into it at once.
  problem="the main window did not come up active"
else
  import -window root "$out/main-window.png" 2>/dev/null || true
  if ! press Zanvo Escape; then
    problem="the main window could not be activated for Esc"
  elif ! wait_exit 120; then
    problem="still running after Esc"
  elif [ "$rc" != 0 ]; then
    problem="exit code $rc after Esc"
  fi
fi
result "zanvo.exe shows its main window (270 wide, “$welcome”, active) and ends with 0 on Esc" $t "$problem" zanvo
stop

# ---- 2. zanvo.exe without herald.dll ---------------------------------------------------
t=$SECONDS
problem=
rm -rf "$out/no-herald" && mkdir -p "$out/no-herald" && cp "$editor/zanvo.exe" "$out/no-herald/"
start "$out/no-herald" zanvo.exe
expect_fatal_box "$(fatal '错误信息：无法找到指定DLL库文件“herald.dll”中的输出命令“检查更新”')"
result "zanvo.exe without herald.dll shows the error box and ends with -1" $t "$problem" no-herald
stop

# ---- 3. update.exe without update.dll --------------------------------------------------
t=$SECONDS
problem=
rm -rf "$out/no-update" && mkdir -p "$out/no-update" && cp "$editor/update.exe" "$out/no-update/"
start "$out/no-update" update.exe
expect_fatal_box "$(fatal '错误信息：无法找到指定DLL库文件“update.dll”中的输出命令“更新”')"
result "update.exe without update.dll shows the error box and ends with -1" $t "$problem" no-update
stop

# ---- 4. the stack check of external calls ----------------------------------------------
# badstack.dll's 检查更新 removes 4 argument bytes though it is called with none.
t=$SECONDS
problem=
rm -rf "$out/badstack" && mkdir -p "$out/badstack"
cp "$build/win32/tests/smoke32/external_host.exe" "$out/badstack/"
cp "$build/win32/tests/smoke32/badstack.dll" "$out/badstack/herald.dll"
start "$out/badstack" external_host.exe herald.dll 检查更新
expect_fatal_box "$(fatal '错误代码：6\r\n\r\n错误信息：调用DLL命令后发现堆栈错误')"
result "a library that removes the wrong number of argument bytes is a fatal error (-1)" $t "$problem" badstack
stop

# ---- 5. the installer: silent install, the installed editor, silent uninstall -----------
# As a user gets it: the setup program into the user's own program folder, the editor
# started from there, a picture of the user's own left in "images", and an uninstall that
# takes everything else away.
t=$SECONDS
problem=
setup=$(ls "$build"/package/Zanvo-*-setup.exe 2>/dev/null | head -n1)
local_appdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local 2>/dev/null | grep -v /Public/ | head -n1)
installed=$local_appdata/Zanvo
own=我的表情.png
# What is left of the installed folder, one relative path a line.
left_over() { (cd "$installed" 2>/dev/null && find . -mindepth 1 | sed 's|^\./||' | sort); }
if [ -z "$setup" ]; then
  problem="no installer in $build/package"
elif [ -z "$local_appdata" ]; then
  problem="the prefix has no user folder"
elif [ -e "$installed" ]; then
  problem="$installed is there before the install"
else
  start "$out" "$setup" /S
  if ! wait_exit 900; then
    problem="the installer still runs"
  elif [ "$rc" != 0 ]; then
    problem="the installer ended with $rc"
  elif [ ! -f "$installed/zanvo.exe" ] || [ ! -f "$installed/uninstall.exe" ]; then
    problem="no zanvo.exe and uninstall.exe in $installed"
  else
    start "$installed" zanvo.exe
    if ! wait_window Zanvo "$pid" 600; then
      problem="the installed editor shows no main window"
    elif ! probe Zanvo 120 --status "$welcome"; then
      problem="the installed editor's status bar reads “$(fact status)”"
    elif ! press Zanvo Escape || ! wait_exit 120; then
      problem="the installed editor did not end on Esc"
    fi
    stop
  fi
fi
if [ -z "$problem" ]; then
  cp "$root/editor/resources/zanvo_256.png" "$installed/images/$own"
  # What updates leave behind: the program an update replaced and a download it gave up.
  echo old >"$installed/zanvo.exe.old"
  echo part >"$installed/zanvo.download"
  # The uninstaller copies itself away and returns at once; what it removes goes a moment
  # later.
  start "$installed" uninstall.exe /S
  wait_exit 300 || problem="the uninstaller still runs"
  # It removes itself last: once it has gone, whatever is left stays.
  deadline=$((SECONDS + 600))
  while [ -e "$installed/uninstall.exe" ] && [ $SECONDS -lt $deadline ]; do sleep 1; done
  want=$(printf 'images\nimages/%s' "$own")
  deadline=$((SECONDS + 30))
  while [ "$(left_over)" != "$want" ] && [ $SECONDS -lt $deadline ]; do sleep 1; done
  if [ -z "$problem" ] && [ "$(left_over)" != "$want" ]; then
    problem="after the uninstall $installed holds: $(left_over | tr '\n' ' ')"
  fi
fi
result "the installer installs silently, the installed editor starts, the uninstaller leaves only the user's picture (not an update's leftovers)" \
  $t "$problem" installer
stop

"$bin/wineserver" -k 2>/dev/null || true
if [ $failed = 0 ]; then
  rm -rf "$WINEPREFIX"
  echo "smoke32: all checks passed"
else
  echo "smoke32: some checks failed (files in $out)"
fi
exit $failed
