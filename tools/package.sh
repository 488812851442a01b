#!/usr/bin/env bash
# The packaging command: builds the 32-bit deliverables and makes, in build/package/, the
# Windows installer, the portable zip of the same files and a zip of their debug
# information (for reading crash reports). Prints the paths it made.
set -euo pipefail
. "$(dirname "$0")/common.sh"
"$root/tools/setup.sh"
"$root/tools/build-deps.sh" i686 "$build/deps/x86"
configure_windows win32 toolchain-mingw-i686.cmake
cmake --build "$build/win32" --target zanvo_package
out=$(sed -n 's/^ZANVO_PACKAGE_DIR:PATH=//p' "$build/win32/CMakeCache.txt")
realpath "$out"/Zanvo-*
