#!/usr/bin/python3
"""Signs a release of the main program for the update component (Debian's openssl).

    tools/sign-release.py new-key KEY.pem      makes a P-256 key pair; prints the public
                                               key as hex of X||Y (128 digits)
    tools/sign-release.py public KEY.pem       prints the public key of KEY.pem again
    tools/sign-release.py sign KEY.pem FILE    prints the signature of FILE: ECDSA over
                                               SHA-256, hex of r||s (128 digits)

The release page carries the signature between "*****" markers. The private key stays
with whoever publishes releases, never in the repository; the public key is built into
the component (update/signature.cpp). Tests make a key pair of their own.
"""
import os
import subprocess
import sys

OPENSSL = "openssl"


def openssl(*args, data=None):
    return subprocess.run([OPENSSL, *args], input=data, stdout=subprocess.PIPE, check=True).stdout


def der_item(data, at):
    """(tag, content, next position) of the DER item at `at`."""
    tag = data[at]
    length = data[at + 1]
    at += 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[at:at + count], "big")
        at += count
    return tag, data[at:at + length], at + length


def raw_signature(der):
    """r||s, 32 bytes each, from a DER ECDSA-Sig-Value."""
    tag, body, _ = der_item(der, 0)
    if tag != 0x30:
        raise ValueError("not a DER signature")
    parts = []
    at = 0
    for _ in range(2):
        tag, value, at = der_item(body, at)
        if tag != 0x02:
            raise ValueError("not a DER signature")
        parts.append(int.from_bytes(value, "big").to_bytes(32, "big"))
    return parts[0] + parts[1]


def public_hex(key):
    der = openssl("pkey", "-in", key, "-pubout", "-outform", "DER")
    # SubjectPublicKeyInfo of a P-256 key ends with the point 04||X||Y.
    point = der[-65:]
    if point[0] != 4:
        raise ValueError("not an uncompressed P-256 point")
    return point[1:].hex()


def new_key(key):
    if os.path.exists(key):
        sys.exit("sign-release: %s exists; not overwritten" % key)
    old = os.umask(0o077)
    try:
        openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key)
    finally:
        os.umask(old)
    print(public_hex(key))


def sign(key, path):
    der = openssl("dgst", "-sha256", "-sign", key, path)
    print(raw_signature(der).hex())


def main(argv):
    if len(argv) == 3 and argv[1] == "new-key":
        new_key(argv[2])
    elif len(argv) == 3 and argv[1] == "public":
        print(public_hex(argv[2]))
    elif len(argv) == 4 and argv[1] == "sign":
        sign(argv[2], argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
