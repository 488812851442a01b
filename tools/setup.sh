#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages only.
# Idempotent: a machine that has everything returns at once.
set -euo pipefail

need_pkgs=(
  cmake ninja-build g++ clang clang-format libgtest-dev googletest
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev dpkg-dev autoconf automake libtool nasm
  wine wine64 wine32:i386 xvfb xdotool x11-utils imagemagick
  libjpeg62-turbo-dev libpng-dev libgif-dev zlib1g-dev debootstrap
  fonts-wine fonts-wqy-microhei locales
  python3-pyftpdlib qemu-user curl zstd nsis
  openssl libgnutls30 libgnutls30:i386
)

missing=()
for p in "${need_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done

ensure_locale() {
  if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
    sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
  fi
}

# Source entries for `apt-get source`, derived from the machine's own binary entries
# (main suite only; the security suite's sources are not served here).
ensure_deb_src() {
  local out=/etc/apt/sources.list.d/zanvo-src.sources
  [ -f "$out" ] && return 1
  local f uris signed
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uris=$(awk '/^URIs:/{print $2; exit}' "$f")
    signed=$(awk '/^Signed-By:/{print $2; exit}' "$f")
    case "$uris" in *security*|"") continue ;; esac
    if grep -q '^Suites:.*bookworm' "$f"; then
      printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' "$uris" "$signed" > "$out"
      return 0
    fi
  done
  if [ -f /etc/apt/sources.list ]; then
    local line
    line=$(grep -E '^deb [^ ]+ [a-z]+ ' /etc/apt/sources.list | grep -v security | head -n1 || true)
    if [ -n "$line" ]; then
      set -- $line
      printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n' "$2" "$3" > "$out"
      return 0
    fi
  fi
  return 1
}

changed=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  changed=1
fi
ensure_deb_src && changed=1 || true

if [ ${#missing[@]} -gt 0 ] || [ $changed = 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
fi
ensure_locale

# What the build and the tests call, checked where they call it: a package that installs
# under another name, or a dependency apt chose differently, shows here and not as a
# black screenshot later.
check() { # description test...
  local what=$1
  shift
  "$@" >/dev/null 2>&1 || { echo "setup: missing $what" >&2; exit 1; }
}
for t in i686 x86_64; do
  for tool in gcc-posix g++-posix windres ar; do
    check "$t-w64-mingw32-$tool (mingw-w64 cross compiler)" command -v "$t-w64-mingw32-$tool"
  done
  check "/usr/$t-w64-mingw32/lib/libz.a (libz-mingw-w64-dev)" test -f "/usr/$t-w64-mingw32/lib/libz.a"
done
for tool in cmake ninja g++ clang clang-format nasm iconv Xvfb xdotool xwininfo import qemu-i386 debootstrap zstd; do
  check "$tool" command -v "$tool"
done
check "apt-get source (dpkg-dev)" command -v dpkg-source
check "the 64-bit Wine loader /usr/lib/wine/wine64 (wine64)" /usr/lib/wine/wine64 --version
check "the 32-bit Wine loader /usr/lib/wine/wine (wine32:i386)" test -x /usr/lib/wine/wine
check "/usr/lib/wine/wineserver" test -x /usr/lib/wine/wineserver
check "makensis (nsis)" command -v makensis
check "NSIS's Unicode stub (nsis-common)" test -f /usr/share/nsis/Stubs/lzma_solid-x86-unicode
check "NSIS's Modern UI (nsis-common)" test -f "/usr/share/nsis/Contrib/Modern UI 2/MUI2.nsh"
check "Wine's fonts (fonts-wine)" test -d /usr/share/wine/fonts
check "WenQuanYi Micro Hei (fonts-wqy-microhei)" test -f /usr/share/fonts/truetype/wqy/wqy-microhei.ttc
for h in jpeglib.h png.h gif_lib.h zlib.h gtest/gtest.h; do
  check "the host's $h (development package)" test -f "/usr/include/$h"
done
check "GoogleTest sources /usr/src/googletest (googletest)" test -f /usr/src/googletest/CMakeLists.txt
check "the FTP server module (python3-pyftpdlib for /usr/bin/python3)" /usr/bin/python3 -c 'import pyftpdlib'
check "openssl (signs releases: tools/sign-release.py)" command -v openssl
# Wine's bcrypt checks release signatures through GnuTLS, only recommended by Wine.
check "GnuTLS for 32-bit Wine (libgnutls30:i386)" sh -c 'ls /usr/lib/i386-linux-gnu/libgnutls.so.30* >/dev/null 2>&1'
check "the zh_CN.UTF-8 locale" sh -c 'locale -a | grep -qi "^zh_CN.utf8$"'
