#!/bin/sh
# release_signing_setup.sh TOOL PROGRAM FOLDER
# A key pair for this test run and the release manifests the update tests serve, signed
# by the publisher's tool: FOLDER/release_key.hex (public key), FOLDER/signature_<case>.hex
# and FOLDER/release/ as `release` writes it for PROGRAM.
set -eu
tool=$1 program=$2 folder=$3
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"
python3 "$tool" new-key key.pem >release_key.hex 2>/dev/null
sign() { # case id version name
  python3 "$tool" sign key.pem "$program" --id "$2" --version "$3" --name "$4" >"signature_$1.hex"
}
sign current 7 2.0 zanvo
sign older 5 2.0 zanvo
sign same 6 2.0 zanvo
sign update 7 2.0 update
sign other_name 7 2.0 zanvo2
printf '修正若干问题\n' >notes.txt
python3 "$tool" release key.pem "$program" --id 7 --version 2.0 --name zanvo --notes notes.txt --out release >/dev/null
