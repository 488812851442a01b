#!/usr/bin/python3
"""Signs releases of the main program for the update component (Debian's openssl).

    tools/sign-release.py new-key KEY.pem
        makes a P-256 key pair in KEY.pem (never overwritten); prints the public key as
        hex of X||Y (128 digits), and says on stderr where the key is
    tools/sign-release.py public KEY.pem
        prints the public key of KEY.pem again
    tools/sign-release.py sign KEY.pem FILE --id ID --version VERSION --name NAME
        prints the signature of the release manifest of FILE with these fields: ECDSA
        over SHA-256, hex of r||s (128 digits)
    tools/sign-release.py release KEY.pem FILE --id ID --version VERSION --name NAME
                                  [--notes NOTES.txt] --out DIR
        the publisher's step: checks the fields as the update component will, and
        writes DIR/zanvo_desktop_notes.html (the release page), DIR/zanvo/zanvo.exe
        (FILE) and DIR/zanvo/updatelog.txt (NOTES.txt, UTF-8, written as GBK)

The manifest is the text

    zanvo-release-1\\nid=ID\\nversion=VERSION\\nname=NAME\\nsize=BYTES\\nsha256=HEX\\n

with the fields byte for byte as the page gives them (GBK), the file's size in decimal
and its SHA-256 in lower-case hex. The page carries the signature between "*****"
markers. The private key stays with whoever publishes releases, never in the
repository; tools/package.sh builds its public half into the component.
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys

OPENSSL = "openssl"
PAGE = "zanvo_desktop_notes.html"
# Names the component refuses: its own and the installation's other files.
SHIPPED = {"update", "herald", "report", "gif", "config", "uninstall"}
DEVICES = {"con", "prn", "aux", "nul", "conin$", "conout$"}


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
    folder = os.path.dirname(os.path.abspath(key))
    os.makedirs(folder, mode=0o700, exist_ok=True)
    old = os.umask(0o077)
    try:
        openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key)
    finally:
        os.umask(old)
    print("sign-release: made the release key %s\n"
          "  Keep this file, and a copy somewhere safe, outside the repository: every release\n"
          "  must be signed with it, and the installed programs accept no other key.\n"
          "  Losing it means no installed copy can be updated again." % os.path.abspath(key), file=sys.stderr)
    print(public_hex(key))


def manifest(path, release_id, version, name):
    digest = hashlib.sha256()
    size = 0
    with open(path, "rb") as f:
        for piece in iter(lambda: f.read(1 << 16), b""):
            digest.update(piece)
            size += len(piece)
    return (b"zanvo-release-1\nid=" + release_id + b"\nversion=" + version + b"\nname=" + name +
            b"\nsize=" + str(size).encode() + b"\nsha256=" + digest.hexdigest().encode() + b"\n")


def signature_hex(key, path, release_id, version, name):
    der = openssl("dgst", "-sha256", "-sign", key, data=manifest(path, release_id, version, name))
    return raw_signature(der).hex()


def gbk(text):
    return text.encode("gbk")


def check_fields(release_id, version, name):
    """The reason the component would refuse these fields, or None."""
    if not re.fullmatch(r"[0-9]{1,19}", release_id) or int(release_id) >= 1 << 64:
        return "the id must be a decimal number (the next release's is greater)"
    if not re.fullmatch(r"[A-Za-z0-9_-]{1,32}", name):
        return "the name must be 1 to 32 of A-Z, a-z, 0-9, _ and -"
    lower = name.lower()
    if lower in SHIPPED or lower in DEVICES or re.fullmatch(r"(com|lpt)[0-9]", lower):
        return "the name %s is refused: it names another file or a device" % name
    for marker in ("+++++", "=====", "-----", "*****", "<", ">", "\n", "\r", "\0"):
        if marker in version:
            return "the version may not hold %r" % marker
    return None


def release(args):
    problem = check_fields(args.id, args.version, args.name)
    if problem:
        sys.exit("sign-release: " + problem)
    signature = signature_hex(args.key, args.file, gbk(args.id), gbk(args.version), gbk(args.name))
    folder = os.path.join(args.out, "zanvo")
    os.makedirs(folder, exist_ok=True)
    page = ("<!DOCTYPE html>\n<html><head><meta charset=\"gbk\"><title>Zanvo</title></head><body>\n"
            "<p>+++++%s+++++</p>\n<p>=====%s=====</p>\n<p>-----%s-----</p>\n<p>*****%s*****</p>\n"
            "</body></html>\n" % (args.id, args.version, args.name, signature))
    with open(os.path.join(args.out, PAGE), "wb") as f:
        f.write(gbk(page))
    shutil.copyfile(args.file, os.path.join(folder, "zanvo.exe"))
    written = [os.path.join(args.out, PAGE), os.path.join(folder, "zanvo.exe")]
    if args.notes:
        with open(args.notes, encoding="utf-8") as f:
            notes = f.read().replace("\r\n", "\n").replace("\n", "\r\n")
        with open(os.path.join(folder, "updatelog.txt"), "wb") as f:
            f.write(gbk(notes))
        written.append(os.path.join(folder, "updatelog.txt"))
    for path in written:
        print(path)


def main(argv):
    parser = argparse.ArgumentParser(usage=__doc__)
    commands = parser.add_subparsers(dest="command", required=True)
    for command in ("new-key", "public"):
        commands.add_parser(command).add_argument("key")
    for command in ("sign", "release"):
        p = commands.add_parser(command)
        p.add_argument("key")
        p.add_argument("file")
        p.add_argument("--id", required=True)
        p.add_argument("--version", required=True)
        p.add_argument("--name", required=True)
        if command == "release":
            p.add_argument("--notes")
            p.add_argument("--out", required=True)
    args = parser.parse_args(argv[1:])
    if args.command == "new-key":
        new_key(args.key)
    elif args.command == "public":
        print(public_hex(args.key))
    elif args.command == "sign":
        print(signature_hex(args.key, args.file, gbk(args.id), gbk(args.version), gbk(args.name)))
    else:
        release(args)


if __name__ == "__main__":
    main(sys.argv)
