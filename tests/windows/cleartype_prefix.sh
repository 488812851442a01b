#!/usr/bin/env bash
# A Wine prefix that smooths fonts with ClearType, as Windows 7 to 11 do by default.
#   cleartype_prefix.sh PREFIX
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=$1 WINEDEBUG=-all
"$here/../../tools/wine-prefix.sh"
desktop='HKCU\Control Panel\Desktop'
/usr/lib/wine/wine64 reg add "$desktop" /v FontSmoothing /t REG_SZ /d 2 /f >/dev/null
/usr/lib/wine/wine64 reg add "$desktop" /v FontSmoothingType /t REG_DWORD /d 2 /f >/dev/null
/usr/lib/wine/wineserver -w
