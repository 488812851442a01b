#!/usr/bin/env bash
# Cross-builds the picture libraries (libjpeg-turbo, libpng16, giflib) as static
# libraries for one mingw-w64 toolchain, from Debian's source packages.
#   tools/build-deps.sh <i686|x86_64> <prefix-dir>
# Results: <prefix>/lib/lib{jpeg,png16,gif}.a and their headers in <prefix>/include.
# zlib is Debian's mingw build (libz-mingw-w64-dev). Sources are fetched once into
# <prefix>/../src (shared by both arches); a stamp makes a repeated run return at once.
set -euo pipefail

usage() { echo "usage: $0 <i686|x86_64> <prefix-dir>" >&2; exit 2; }
[ $# -eq 2 ] || usage
arch=$1
case "$arch" in i686 | x86_64) ;; *) usage ;; esac
triple=$arch-w64-mingw32
mkdir -p "$2"
prefix=$(cd "$2" && pwd)
src=$(dirname "$prefix")/src
stamp=$prefix/.build-deps.stamp
log=$prefix/build-deps.log
obj=$prefix/obj
jobs=$(nproc 2>/dev/null || echo 2)
source_pkgs=(libjpeg-turbo libpng1.6 giflib)

# The newest unpacked tree of a source package in the cache, or nothing.
source_dir() {
  local d
  d=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" -printf '%f\n' 2>/dev/null |
    sort -V | tail -n1)
  [ -n "$d" ] && echo "$src/$d"
}

all_sources_present() {
  local p
  for p in "${source_pkgs[@]}"; do
    [ -n "$(source_dir "$p")" ] || return 1
  done
}

# Rebuild when this script or the fetched sources change.
stamp_text() {
  local p
  sha256sum "${BASH_SOURCE[0]}" | cut -d' ' -f1
  for p in "${source_pkgs[@]}"; do basename "$(source_dir "$p")"; done
}

built() {
  [ -f "$stamp" ] && all_sources_present && [ "$(stamp_text)" = "$(cat "$stamp")" ] &&
    [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/lib/libgif.a" ]
}

fail() {
  echo "build-deps ($arch): $1 failed; last lines of $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
}

fetch_sources() {
  mkdir -p "$src"
  (
    # Both arches may start at once: one fetch, the other waits for it.
    flock 9
    all_sources_present && exit 0
    echo "== apt-get source ${source_pkgs[*]}" >>"$log"
    if ! (cd "$src" && apt-get source -q --only-source "${source_pkgs[@]}") >>"$log" 2>&1; then
      # The source lists may not have been read yet on a fresh machine.
      apt-get update -qq >>"$log" 2>&1 || true
      (cd "$src" && apt-get source -q --only-source "${source_pkgs[@]}") >>"$log" 2>&1 || exit 1
    fi
    all_sources_present
  ) 9>"$src/.lock" || fail "fetching sources"
}

cmake_cross() { # source-dir build-dir extra-args...
  local s=$1 b=$2
  shift 2
  cmake -S "$s" -B "$b" -G Ninja \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR="$arch" \
    -DCMAKE_C_COMPILER="$triple-gcc-posix" -DCMAKE_RC_COMPILER="$triple-windres" \
    -DCMAKE_FIND_ROOT_PATH="/usr/$triple" \
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="-O2 -DNDEBUG" "$@"
}

build_jpeg() {
  local s b=$obj/jpeg
  s=$(source_dir libjpeg-turbo)
  cmake_cross "$s" "$b" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_JAVA=OFF -DWITH_FUZZ=OFF >>"$log" 2>&1 || fail "libjpeg-turbo configure"
  cmake --build "$b" --target jpeg-static -j "$jobs" >>"$log" 2>&1 || fail "libjpeg-turbo build"
  cp "$b/libjpeg.a" "$prefix/lib/"
  cp "$b/jconfig.h" "$s/jpeglib.h" "$s/jmorecfg.h" "$s/jerror.h" "$prefix/include/"
}

build_png() {
  local s b=$obj/png
  s=$(source_dir libpng1.6)
  cmake_cross "$s" "$b" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triple/include" \
    >>"$log" 2>&1 || fail "libpng configure"
  cmake --build "$b" --target png_static -j "$jobs" >>"$log" 2>&1 || fail "libpng build"
  cp "$b/libpng16.a" "$prefix/lib/"
  cp "$s/png.h" "$s/pngconf.h" "$b/pnglibconf.h" "$prefix/include/"
}

# giflib ships only a Unix makefile: compile the library's sources directly.
build_gif() {
  local s b=$obj/gif f
  s=$(source_dir giflib)
  mkdir -p "$b"
  for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
    echo "CC $f.c" >>"$log"
    "$triple-gcc-posix" -std=gnu99 -O2 -DNDEBUG -w -c "$s/$f.c" -o "$b/$f.o" >>"$log" 2>&1 ||
      fail "giflib build"
  done
  rm -f "$b/libgif.a"
  "$triple-ar" rcs "$b/libgif.a" "$b"/*.o >>"$log" 2>&1 || fail "giflib archive"
  cp "$b/libgif.a" "$prefix/lib/"
  cp "$s/gif_lib.h" "$prefix/include/"
}

# Another run for the same prefix (a second checkout's test command) waits here.
exec 8>"$prefix/.lock"
flock 8
built && exit 0

command -v "$triple-gcc-posix" >/dev/null || { echo "build-deps: $triple-gcc-posix missing: run tools/setup.sh" >&2; exit 1; }
: >"$log"
fetch_sources
echo "build-deps: building libjpeg-turbo, libpng, giflib for $triple (log: $log)"
rm -rf "$obj" "$prefix/lib" "$prefix/include" "$stamp"
mkdir -p "$obj" "$prefix/lib" "$prefix/include"
build_jpeg
build_png
build_gif
rm -rf "$obj"
stamp_text >"$stamp"
