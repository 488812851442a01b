#!/usr/bin/python3
"""shipped_version_check.py SHIP_FOLDER

The shipped folder tells one version everywhere: config.ini [info] ii (1.3.7.9) is the
version zanvo.exe states in its file version and its about window (1.3.79), and [info] i
is a release id (a decimal number)."""
import configparser
import os
import re
import sys


def file_version(program):
    """The FileVersion string of the version resource: the key, padding, the value."""
    key = "FileVersion\0".encode("utf-16-le")
    at = program.find(key)
    if at < 0:
        return None
    rest = program[at + len(key):at + len(key) + 80]
    while rest.startswith(b"\0\0"):
        rest = rest[2:]
    return rest.decode("utf-16-le", "replace").split("\0")[0]


def main(ship):
    problems = []
    config = configparser.ConfigParser()
    config.read(os.path.join(ship, "config.ini"), encoding="gbk")
    recorded = config.get("info", "ii", fallback="")
    release_id = config.get("info", "i", fallback="")
    parts = recorded.split(".")
    if len(parts) != 4 or not all(p.isdigit() for p in parts):
        problems.append("config.ini ii=%r is not four numbers" % recorded)
    if not re.fullmatch(r"[0-9]+", release_id):
        problems.append("config.ini i=%r is not a release id" % release_id)
    shown = ".".join(parts[:2]) + "." + "".join(parts[2:])
    with open(os.path.join(ship, "zanvo.exe"), "rb") as f:
        program = f.read()
    if file_version(program) != shown:
        problems.append("zanvo.exe's file version is not %s" % shown)
    if ("版本：V" + shown + " ").encode("gbk") not in program:
        problems.append("zanvo.exe's about window does not say V%s" % shown)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
