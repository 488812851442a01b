# Shared by the two README commands.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZANVO_BUILD:-$root/build}

# True when this kernel runs 32-bit x86 code (some disable IA-32 emulation at boot).
host_runs_32bit() { /lib/ld-linux.so.2 --version >/dev/null 2>&1; }

# The Windows build that runs here: the 32-bit deliverables where the host can run them,
# else the same sources built for x86-64 (Wine's 64-bit loader).
windows_run_arch() { if host_runs_32bit; then echo win32; else echo win64; fi; }

configure_windows() { # name toolchain [tests: ON|OFF]
  local dir=$build/$1 tests=OFF
  # Tests are built in the tree whose programs run on this host; the run command leaves
  # them out, and the test command adds them to the same tree.
  [ "$1" = "$(windows_run_arch)" ] && tests=ON
  tests=${3:-$tests}
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANVO_TESTS=$tests \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$2" >/dev/null
  elif ! grep -qx "ZANVO_TESTS:BOOL=$tests" "$dir/CMakeCache.txt"; then
    cmake -DZANVO_TESTS=$tests "$dir" >/dev/null
  fi
}

# Each step's failure is returned: a caller may run this where set -e does not apply
# (`build_windows || …`), and old binaries must not pass for new ones.
build_windows() {
  "$root/tools/build-deps.sh" i686 "$build/deps/x86" || return
  configure_windows win32 toolchain-mingw-i686.cmake || return
  cmake --build "$build/win32" || return
  if [ "$(windows_run_arch)" = win64 ]; then
    "$root/tools/build-deps.sh" x86_64 "$build/deps/AMD64" || return
    configure_windows win64 toolchain-mingw-x86_64.cmake || return
    cmake --build "$build/win64" || return
  fi
}

# Only what the run command starts, in the tree that runs here: the picture libraries of
# that architecture and the programs with the libraries beside them, no tests. The test
# command builds the rest of the same tree later.
windows_toolchain() { if [ "$1" = win32 ]; then echo toolchain-mingw-i686.cmake; else echo toolchain-mingw-x86_64.cmake; fi; }
deps_of() { if [ "$1" = win32 ]; then echo "i686 $build/deps/x86"; else echo "x86_64 $build/deps/AMD64"; fi; }
