#!/usr/bin/env bash
# Creates the private Wine prefix once (WINEPREFIX), with a virtual desktop and the
# Chinese font faces mapped to Debian's WenQuanYi Micro Hei. Later calls return at once.
set -euo pipefail

ready=$WINEPREFIX/.zanvo-ready
[ -f "$ready" ] && exit 0
mkdir -p "$WINEPREFIX"
exec 9>"$WINEPREFIX.lock"
flock 9
[ -f "$ready" ] && exit 0
# A prefix wineboot did not finish is not stamped ready: the next call makes it again.
if ! /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1; then
  echo "wine-prefix.sh: wineboot failed in $WINEPREFIX" >&2
  exit 1
fi
reg=$(mktemp --suffix=.reg)
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="Default"\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"Default"="1024x768"\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
  for face in 宋体 SimSun 新宋体 NSimSun 黑体 SimHei 微软雅黑 "Microsoft YaHei"; do
    printf '"%s"="WenQuanYi Micro Hei"\r\n' "$face"
  done
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"FontSmoothing"="0"\r\n'
} | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } > "$reg"
# Neither winepath nor regedit says much when it fails: what reached the registry is
# looked at once the server has written it out, before the prefix counts as ready.
fail() {
  rm -f "$reg"
  echo "wine-prefix.sh: $1 in $WINEPREFIX" >&2
  exit 1
}
dos_reg=$(/usr/lib/wine/wine64 winepath -w "$reg" 2>/dev/null) && [ -n "$dos_reg" ] || fail "winepath failed"
/usr/lib/wine/wine64 regedit /S "$dos_reg" >/dev/null 2>&1 || fail "regedit failed"
rm -f "$reg"
# Title-bar buttons draw with Marlett; make sure the prefix has Wine's own faces.
fonts=$WINEPREFIX/drive_c/windows/Fonts
mkdir -p "$fonts"
cp -n /usr/share/wine/fonts/*.ttf "$fonts"/ 2>/dev/null || true
/usr/lib/wine/wineserver -w
for setting in '"Desktop"="Default"' '"Default"="1024x768"' '"ShowCrashDialog"=dword:00000000' '"FontSmoothing"="0"'; do
  grep -qF "$setting" "$WINEPREFIX/user.reg" || fail "the settings did not reach the registry ($setting)"
done
touch "$ready"
