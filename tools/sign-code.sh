#!/usr/bin/env bash
# Signs Windows programs in place with the publisher's code-signing certificate
# (Debian's osslsigncode, Authenticode over SHA-256). The build of the shipped files and
# the installer calls it for each file once tools/package.sh has asked for signing.
#
#   tools/sign-code.sh FILE...
#
# From the environment, all kept outside the repository like the release key:
#   ZANVO_CODESIGN_CERT       the certificate: a PKCS#12 file (.p12, .pfx) with its key,
#                             or a PEM file of the certificate chain
#   ZANVO_CODESIGN_KEY        the private key in PEM, with a PEM certificate
#   ZANVO_CODESIGN_PASSWORD_FILE  the key's password, if it has one
#   ZANVO_CODESIGN_TIMESTAMP  an RFC 3161 timestamp server's address (optional; without
#                             one a signature stops verifying when the certificate expires)
#   ZANVO_CODESIGN_CA         certificates to verify each new signature against (optional)
# Without ZANVO_CODESIGN_CERT it signs nothing and says so.
set -euo pipefail
cert=${ZANVO_CODESIGN_CERT:-}
if [ -z "$cert" ]; then
  echo "sign-code: no certificate (ZANVO_CODESIGN_CERT): left unsigned: $*" >&2
  exit 0
fi
[ -f "$cert" ] || {
  echo "sign-code: no certificate at $cert" >&2
  exit 1
}
identity=()
case $cert in
  *.p12 | *.pfx) identity=(-pkcs12 "$cert") ;;
  *)
    [ -n "${ZANVO_CODESIGN_KEY:-}" ] || {
      echo "sign-code: a PEM certificate needs its key in ZANVO_CODESIGN_KEY" >&2
      exit 1
    }
    identity=(-certs "$cert" -key "$ZANVO_CODESIGN_KEY")
    ;;
esac
[ -z "${ZANVO_CODESIGN_PASSWORD_FILE:-}" ] || identity+=(-readpass "$ZANVO_CODESIGN_PASSWORD_FILE")
[ -z "${ZANVO_CODESIGN_TIMESTAMP:-}" ] || identity+=(-ts "$ZANVO_CODESIGN_TIMESTAMP")

for file in "$@"; do
  # Written beside, then moved over the unsigned file in one step.
  rm -f "$file.signed"
  osslsigncode sign "${identity[@]}" -h sha256 -n Zanvo -in "$file" -out "$file.signed" >/dev/null ||
    {
      rm -f "$file.signed"
      echo "sign-code: signing $file failed" >&2
      exit 1
    }
  if [ -n "${ZANVO_CODESIGN_CA:-}" ] &&
    ! osslsigncode verify -CAfile "$ZANVO_CODESIGN_CA" -in "$file.signed" >/dev/null 2>&1; then
    rm -f "$file.signed"
    echo "sign-code: the signature of $file does not verify against $ZANVO_CODESIGN_CA" >&2
    exit 1
  fi
  mv -f "$file.signed" "$file"
done
