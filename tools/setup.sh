#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages only.
# Idempotent: a machine that has everything returns at once.
#   setup.sh          everything: the test command, packaging, the pristine check
#   setup.sh --run    only what the run command needs: the compiler of the tree that runs
#                     here, Wine and a virtual display (the test command adds the rest)
set -euo pipefail
. "$(dirname "$0")/common.sh"
only_run=0
[ "${1:-}" = --run ] && only_run=1

# What builds and starts the editor. Wine's 32-bit side comes first: whether this kernel
# runs 32-bit code, and so which compiler the run needs, shows only once its loader is there.
run_pkgs=(
  cmake ninja-build dpkg-dev nasm libz-mingw-w64-dev
  wine wine64 wine32:i386 xvfb xdotool x11-utils imagemagick
  fonts-wine fonts-wqy-microhei locales
)
# The cross compilers, one set per architecture.
mingw_i686=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686)
mingw_x86_64=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
# The rest: native tests and fuzzing, both architectures, test servers, the smoke set
# under emulation, packaging and code signing, the update server's daemons and the
# pristine check.
test_pkgs=(
  g++ clang clang-format libgtest-dev googletest autoconf automake libtool
  "${mingw_i686[@]}" "${mingw_x86_64[@]}"
  libjpeg62-turbo-dev libpng-dev libgif-dev zlib1g-dev debootstrap
  python3-pyftpdlib qemu-user curl zstd nsis
  openssl libgnutls30 libgnutls30:i386
  proftpd-core nginx-light osslsigncode
)

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || echo "$p"
  done
}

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

updated=0
install() { # packages...
  local missing
  missing=$(missing_of "$@")
  if [ -n "$missing" ] || { [ $changed = 1 ] && [ $updated = 0 ]; }; then
    export DEBIAN_FRONTEND=noninteractive
    [ $updated = 1 ] || { apt-get update -qq; updated=1; }
    [ -z "$missing" ] || apt-get install -y -qq --no-install-recommends $missing >/dev/null
  fi
}
install "${run_pkgs[@]}"
if [ "$(windows_run_arch)" = win32 ]; then install "${mingw_i686[@]}"; else install "${mingw_x86_64[@]}"; fi
[ $only_run = 1 ] || install "${test_pkgs[@]}"
ensure_locale

# What the build and the tests call, checked where they call it: a package that installs
# under another name, or a dependency apt chose differently, shows here and not as a
# black screenshot later.
check() { # description test...
  local what=$1
  shift
  "$@" >/dev/null 2>&1 || { echo "setup: missing $what" >&2; exit 1; }
}
run_triple=i686
[ "$(windows_run_arch)" = win32 ] || run_triple=x86_64
triples=(i686 x86_64)
[ $only_run = 1 ] && triples=($run_triple)
for t in "${triples[@]}"; do
  for tool in gcc-posix g++-posix windres ar; do
    check "$t-w64-mingw32-$tool (mingw-w64 cross compiler)" command -v "$t-w64-mingw32-$tool"
  done
  check "/usr/$t-w64-mingw32/lib/libz.a (libz-mingw-w64-dev)" test -f "/usr/$t-w64-mingw32/lib/libz.a"
done
for tool in cmake ninja nasm iconv Xvfb xdotool xwininfo import identify; do
  check "$tool" command -v "$tool"
done
check "apt-get source (dpkg-dev)" command -v dpkg-source
check "the 64-bit Wine loader /usr/lib/wine/wine64 (wine64)" /usr/lib/wine/wine64 --version
check "the 32-bit Wine loader /usr/lib/wine/wine (wine32:i386)" test -x /usr/lib/wine/wine
check "/usr/lib/wine/wineserver" test -x /usr/lib/wine/wineserver
check "Wine's fonts (fonts-wine)" test -d /usr/share/wine/fonts
check "WenQuanYi Micro Hei (fonts-wqy-microhei)" test -f /usr/share/fonts/truetype/wqy/wqy-microhei.ttc
check "the zh_CN.UTF-8 locale" sh -c 'locale -a | grep -qi "^zh_CN.utf8$"'
[ $only_run = 1 ] && exit 0

for tool in g++ clang clang-format qemu-i386 debootstrap zstd; do
  check "$tool" command -v "$tool"
done
check "makensis (nsis)" command -v makensis
check "NSIS's Unicode stub (nsis-common)" test -f /usr/share/nsis/Stubs/lzma_solid-x86-unicode
check "NSIS's Modern UI (nsis-common)" test -f "/usr/share/nsis/Contrib/Modern UI 2/MUI2.nsh"
for h in jpeglib.h png.h gif_lib.h zlib.h gtest/gtest.h; do
  check "the host's $h (development package)" test -f "/usr/include/$h"
done
check "GoogleTest sources /usr/src/googletest (googletest)" test -f /usr/src/googletest/CMakeLists.txt
check "the FTP server module (python3-pyftpdlib for /usr/bin/python3)" /usr/bin/python3 -c 'import pyftpdlib'
check "openssl (signs releases: tools/sign-release.py)" command -v openssl
check "osslsigncode (signs the shipped programs: tools/package.sh)" command -v osslsigncode
for tool in proftpd ftpquota nginx setpriv; do
  check "$tool (the update server: server/start.sh)" command -v "$tool"
done
check "proftpd's quota and rewrite modules (proftpd-core)" test -f /usr/lib/proftpd/mod_quotatab_file.so -a -f /usr/lib/proftpd/mod_rewrite.so
# Wine's bcrypt checks release signatures through GnuTLS, only recommended by Wine.
check "GnuTLS for 32-bit Wine (libgnutls30:i386)" sh -c 'ls /usr/lib/i386-linux-gnu/libgnutls.so.30* >/dev/null 2>&1'
