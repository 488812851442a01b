#!/usr/bin/env bash
# The test command: sets up what is missing, builds everything, runs every test
# (native, then Windows under Wine) and exits non-zero on any failure.
set -euo pipefail
. "$(dirname "$0")/common.sh"
"$root/tools/setup.sh"

echo "== source format"
status=0
"$root/tools/format-check.sh" || status=1

echo "== native build and tests"
[ -f "$build/native/build.ninja" ] || cmake -S "$root" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build/native"
ctest --test-dir "$build/native" --output-on-failure -j2 || status=1

echo "== native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
[ -f "$build/native-sanitize/build.ninja" ] ||
  cmake -S "$root" -B "$build/native-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZANVO_SANITIZE=ON >/dev/null
cmake --build "$build/native-sanitize"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$build/native-sanitize" --output-on-failure -j2 || status=1

echo "== Windows builds and tests under Wine"
build_windows
arch=$(windows_run_arch)
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  read -r DISPLAY xvfb_pid < <("$root/tools/xvfb-start.sh")
  export DISPLAY
fi
cleanup() {
  WINEPREFIX=$build/$arch/wineprefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
# Windows tests share one desktop, focus and clipboard: one at a time. Every test passes
# the first time, except that a test moving the real pointer on the X display (label
# "pointer") can lose a race with Wine's own pointer handling and gets a second run.
# The first program of a session starts Wine's services; that start is not a test's.
"$root/tools/wine-run.sh" --prefix "$build/$arch/wineprefix" "$build/$arch/tests/windows/wine_smoke_test.exe" \
  >/dev/null 2>&1 || true
ctest --test-dir "$build/$arch" --output-on-failure -LE pointer || status=1
ctest --test-dir "$build/$arch" --output-on-failure -L pointer --repeat until-pass:2 || status=1
cleanup
trap - EXIT
# The 32-bit tree lays out the shipped folder; where the Windows tests run in another tree,
# its checks of that folder (files only) run here.
if [ "$arch" != win32 ]; then
  ctest --test-dir "$build/win32" --output-on-failure || status=1
fi

echo "== the shipped 32-bit programs"
"$root/tools/smoke32.sh" || status=1

echo "== the package signed with a throwaway certificate"
"$root/tests/package/code_signing_check.sh" "$root" "$build/win32" "$build/code_signing" || status=1
exit $status
