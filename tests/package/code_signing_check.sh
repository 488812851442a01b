#!/bin/bash
# code_signing_check.sh SOURCE BUILD_TREE WORK
# The package signed as tools/package.sh asks for it (ZANVO_CODE_SIGN naming
# tools/sign-code.sh), with a throwaway CA and code-signing certificate made here: every
# shipped .exe and .dll, the uninstaller and the installer carry a signature that
# osslsigncode verifies, and a changed byte fails verification. The tree's package is
# built again as it was afterwards.
set -euo pipefail
source=$1 tree=$2 work=$3
rm -rf "$work"
mkdir -p "$work/signed"
cd "$work"

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Zanvo throwaway CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout code.key -out code.csr -subj "/CN=Zanvo throwaway publisher" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >code.ext
openssl x509 -req -in code.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out code.pem -days 2 \
  -extfile code.ext 2>/dev/null
printf 'throwaway\n' >password
openssl pkcs12 -export -inkey code.key -in code.pem -certfile ca.pem -out code.p12 -passout file:password

# Each file the build signs is also kept here, as signed: the uninstaller exists only
# inside the installer otherwise.
cat >sign-and-keep.sh <<EOF
#!/bin/sh
set -e
"$source/tools/sign-code.sh" "\$1"
cp "\$1" "$work/signed/\$(basename "\$1").\$(date +%s%N)"
EOF
chmod +x sign-and-keep.sh

previous=$(sed -n 's/^ZANVO_CODE_SIGN:STRING=//p' "$tree/CMakeCache.txt")
restore() {
  cmake -DZANVO_CODE_SIGN="$previous" "$tree" >/dev/null
  env -u ZANVO_CODESIGN_CERT cmake --build "$tree" --target zanvo_package >/dev/null 2>&1
}
trap restore EXIT
export ZANVO_CODESIGN_CERT=$work/code.p12 ZANVO_CODESIGN_PASSWORD_FILE=$work/password ZANVO_CODESIGN_CA=$work/ca.pem
cmake -DZANVO_CODE_SIGN="$work/sign-and-keep.sh" "$tree" >/dev/null
cmake --build "$tree" --target zanvo_package >build.log 2>&1 || {
  cat build.log
  exit 1
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
verifies() { osslsigncode verify -CAfile "$work/ca.pem" -in "$1" >/dev/null 2>&1; }
ship=$tree/ship/Zanvo
package=$(sed -n 's/^ZANVO_PACKAGE_DIR:PATH=//p' "$tree/CMakeCache.txt")
setups=("$package"/Zanvo-*-setup.exe)
shipped=("$ship"/*.exe "$ship"/*.dll)
[ ${#shipped[@]} -ge 6 ] || fail "only ${#shipped[@]} programs and libraries in $ship"
for f in "${shipped[@]}" "${setups[@]}"; do
  verifies "$f" || fail "no valid signature on $f"
done
# Besides the shipped files and the installer, makensis handed over the uninstaller.
others=$(ls signed | grep -cv -e '^\(zanvo\|update\|herald\|report\|gif\)[.]\(exe\|dll\)[.]' -e '^Zanvo-.*-setup[.]exe[.]' || true)
[ "$others" -ge 1 ] || fail "the build signed no uninstaller"
for f in signed/*; do
  verifies "$f" || fail "no valid signature on what the build signed as $(basename "$f")"
done

# A changed byte in the signed program, or in its signature, fails verification.
for at in middle end; do
  cp "$ship/zanvo.exe" changed.exe
  python3 - changed.exe "$at" <<'EOF'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 2 if sys.argv[2] == "middle" else len(data) - 200] ^= 0x01
open(sys.argv[1], "wb").write(data)
EOF
  ! verifies changed.exe || fail "a byte changed at the $at of zanvo.exe still verifies"
done

trap - EXIT
restore
# Built again without signing, the program is as unsigned as before.
[ -n "$previous" ] || ! verifies "$ship/zanvo.exe" || fail "zanvo.exe still signed after the tree was restored"
if [ $failures = 0 ]; then
  echo "every shipped program, the uninstaller and the installer signed and verified"
fi
exit $((failures > 0))
