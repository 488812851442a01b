#!/usr/bin/env bash
# The packaging command: builds the 32-bit deliverables with the release key's public
# half built into update.dll and makes, in build/package/, the Windows installer, the
# portable zip of the same files and a zip of their debug information (for reading crash
# reports). Prints the paths it made.
#
# ZANVO_RELEASE_KEY names the release key (a P-256 private key in PEM), kept outside this
# repository; the first run makes it there.
#
# ZANVO_CODESIGN_CERT names the publisher's code-signing certificate, also kept outside
# the repository (tools/sign-code.sh says what else it reads): every shipped .exe and .dll,
# the uninstaller and the installer are then signed. Without it the package is unsigned,
# and this says so.
set -euo pipefail
. "$(dirname "$0")/common.sh"
key=${ZANVO_RELEASE_KEY:-}
if [ -z "$key" ]; then
  echo "package: set ZANVO_RELEASE_KEY to the path of the release key, outside this repository" \
    "(for example ~/.zanvo/release-key.pem); the first run makes the key there" >&2
  exit 1
fi
outside_repository() { # what path
  case "$(realpath -m "$2")/" in
    "$(realpath "$root")"/*)
      echo "package: the $1 must not live inside the repository: $2" >&2
      exit 1
      ;;
  esac
}
outside_repository "release key" "$key"
cert=${ZANVO_CODESIGN_CERT:-}
sign=
if [ -n "$cert" ]; then
  outside_repository "code-signing certificate" "$cert"
  [ -f "$cert" ] || {
    echo "package: no code-signing certificate at $cert" >&2
    exit 1
  }
  sign=$root/tools/sign-code.sh
fi
"$root/tools/setup.sh"
[ -f "$key" ] || python3 "$root/tools/sign-release.py" new-key "$key" >/dev/null
public=$(python3 "$root/tools/sign-release.py" public "$key")
"$root/tools/build-deps.sh" i686 "$build/deps/x86"
configure_windows win32 toolchain-mingw-i686.cmake
cmake -DZANVO_RELEASE_PUBLIC_KEY="$public" -DZANVO_CODE_SIGN="$sign" "$build/win32" >/dev/null
cmake --build "$build/win32" --target zanvo_package
[ -n "$sign" ] || echo "package: the package is unsigned: set ZANVO_CODESIGN_CERT to the publisher's" \
  "code-signing certificate (outside this repository) to sign it" >&2
out=$(sed -n 's/^ZANVO_PACKAGE_DIR:PATH=//p' "$build/win32/CMakeCache.txt")
realpath "$out"/Zanvo-*
