#!/usr/bin/env bash
# A Wine prefix whose screen is at the given DPI: Wine takes it from the user's LogPixels.
#   dpi_prefix.sh PREFIX DPI
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=$1 WINEDEBUG=-all
"$here/../../tools/wine-prefix.sh"
/usr/lib/wine/wine64 reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$2" /f >/dev/null
/usr/lib/wine/wineserver -w
