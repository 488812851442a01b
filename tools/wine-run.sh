#!/usr/bin/env bash
# Runs one Windows program under Wine the way the tests need it: a private prefix,
# Xvfb when no display is set, code page 936, CJK fonts, a virtual desktop with real
# frames, and Wine's own debug output silenced. Exit code: the program's.
#   wine-run.sh [--prefix DIR] program.exe [args...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=$PWD/wineprefix
if [ "${1:-}" = --prefix ]; then prefix=$2; shift 2; fi
# A prefix of one's own (parallel work on one machine) wins over the build tree's.
prefix=${ZANVO_WINEPREFIX:-$prefix}
exe=$1; shift
prefix=$(realpath -m "$prefix")

# Wine's own output is silenced, but for the libraries it loads, which the guard below reads.
export WINEPREFIX=$prefix WINEDEBUG=-all,+loaddll LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# The loader follows the program: 64-bit PE files need wine64.
pe=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$exe" | tr -d ' ')
if [ "$machine" = 8664 ]; then loader=/usr/lib/wine/wine64; else loader=/usr/lib/wine/wine; fi

xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  read -r DISPLAY xvfb_pid < <("$here/xvfb-start.sh")
  export DISPLAY
  trap 'WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true' EXIT
fi

"$here/wine-prefix.sh"
# Wine's long-lived helpers (wineserver, services, the desktop) start from whichever program
# needs them first and keep its standard handles open. The program writes to a file of its
# own, copied out when it ends, so that whoever reads this script's output (ctest) sees it
# end with the program.
# Every shipped update.dll loaded meanwhile, by the program or by one it starts, must find
# a config.ini beside it that sends it to 127.0.0.1: the guard reads the loads as they
# happen, while the library's folder is still there, and fails the run otherwise.
out=$(mktemp)
set +e
"$loader" "$exe" "$@" </dev/null >"$out" 2>&1 &
program=$!
guard=$(mktemp)
tail -F -n +1 -s 0.1 --pid=$program "$out" 2>/dev/null | /usr/bin/python3 "$here/shipped_update_guard.py" "$WINEPREFIX" >"$guard" &
watcher=$!
wait $program
rc=$?
wait $watcher
guarded=$?
/usr/bin/python3 "$here/shipped_update_guard.py" --strip <"$out"
cat "$guard" >&2
rm -f "$out" "$guard"
[ $rc = 0 ] && [ $guarded != 0 ] && rc=1
exit $rc
