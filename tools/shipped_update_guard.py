#!/usr/bin/python3
"""Reads Wine's loaddll trace on stdin, as the programs under test write it, and reports
every shipped update.dll loaded from a folder whose config.ini does not send both of its
servers to 127.0.0.1: such a library would talk to the real update servers.

    tail -F -n +1 --pid PID OUTPUT | shipped_update_guard.py WINEPREFIX
    shipped_update_guard.py --strip < OUTPUT    # the output without the trace

A shipped build is one that names the real servers and lacks the test build's way round
them; the tests' stand-ins and the test build are left alone. The check runs while the
library is being loaded, before the test can remove its folder. Prints one line per
library it reports and exits 1 when it reported any, or when the trace shows no load at
all (then it could not have seen one).
"""
import configparser
import os
import re
import sys
from urllib.parse import urlsplit

# A trace line may follow part of a line the program wrote: the part joins its rest.
TRACE = re.compile(rb"[0-9a-f]{4}(?::[0-9a-f]{4})?:trace:loaddll:[^\n]*\n")
LOADED = re.compile(r':trace:loaddll:.*Loaded L"(.*\\\\update\.dll)"', re.IGNORECASE)
SERVERS = b"zanvo.com"
TEST_BUILD_SEAM = "ZANVO_UPDATE_DEFAULTS".encode("utf-16-le")
# Wine's trace writes a wide string with C escapes and each character past ASCII as \xxxx.
ESCAPE = re.compile(r"\\([0-9a-fA-F]{4}|.)")
SIMPLE = {"n": "\n", "r": "\r", "t": "\t"}
LOOPBACK = "127.0.0.1"


def unescaped(traced):
    """The path a trace line names, its escapes read back."""
    def one(m):
        e = m.group(1)
        return chr(int(e, 16)) if len(e) == 4 else SIMPLE.get(e, e)
    return ESCAPE.sub(one, traced)


def unix_path(prefix, dos):
    """The file a DOS path names in the prefix (its drives are links in dosdevices),
    each name matched without regard to case, as Wine does."""
    if dos.startswith("\\??\\"):
        dos = dos[4:]
    if len(dos) < 3 or dos[1] != ":":
        return None
    path = os.path.join(prefix, "dosdevices", dos[0].lower() + ":")
    for name in dos[3:].split("\\"):
        if not name:
            continue
        exact = os.path.join(path, name)
        if not os.path.exists(exact) and os.path.isdir(path):
            exact = next((os.path.join(path, n) for n in os.listdir(path) if n.lower() == name.lower()), exact)
        path = exact
    return path


def shipped(library):
    with open(library, "rb") as f:
        content = f.read()
    return SERVERS in content and TEST_BUILD_SEAM not in content


def servers_local(config_path):
    """Whether config.ini names 127.0.0.1 for the FTP server and the release page."""
    if not os.path.isfile(config_path):
        return False
    config = configparser.ConfigParser(interpolation=None, strict=False)
    try:
        with open(config_path, "rb") as f:
            config.read_string(f.read().decode("gbk", "replace"))
    except configparser.Error:
        return False
    host = config.get("update", "host", fallback="").strip()
    address = config.get("update", "address", fallback="").strip()
    return host == LOOPBACK and urlsplit(address).hostname == LOOPBACK


def problem(prefix, dos):
    library = unix_path(prefix, dos)
    if not library or not os.path.isfile(library):
        return "%s was loaded, and was gone before the guard could read it" % dos
    if not shipped(library):
        return None
    if servers_local(os.path.join(os.path.dirname(library), "config.ini")):
        return None
    return "the shipped %s was loaded without a config.ini naming %s for both servers" % (dos, LOOPBACK)


def main(prefix):
    reported = False
    loads = 0
    for raw in sys.stdin.buffer:
        line = raw.decode("utf-8", "replace")
        loads += ":trace:loaddll:" in line
        match = LOADED.search(line)
        if not match:
            continue
        found = problem(prefix, unescaped(match.group(1)))
        if found:
            print("shipped_update_guard: " + found, flush=True)
            reported = True
    # Every program loads libraries: without a trace of them the guard would see nothing.
    if not loads:
        print("shipped_update_guard: no library loads in Wine's trace, so none could be checked", flush=True)
        reported = True
    return 1 if reported else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if sys.argv[1] == "--strip":
        sys.stdout.buffer.write(TRACE.sub(b"", sys.stdin.buffer.read()))
        sys.exit(0)
    sys.exit(main(sys.argv[1]))
