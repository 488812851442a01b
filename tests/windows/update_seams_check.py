#!/usr/bin/python3
"""update_seams_check.py OBJCOPY LIBRARY TEST_BUILD

The names through which a test steers the update component (the variable naming stand-in
servers, the setting naming another release key, the variable naming the hand-over's
pause points) must appear nowhere in the library,
neither as it ships (stripped) nor with its debug information, in single-byte or UTF-16
spelling. The test build must hold both, which shows the search finds them: a short
name may be built from immediate values in the code, but the debug information still
records it as the argument of the call that reads it."""
import os
import subprocess
import sys
import tempfile

NAMES = ["ZANVO_UPDATE_DEFAULTS", "publickey", "ZANVO_UPDATE_PAUSE"]


def found(data, name):
    return any(spelled in data for spelled in (name.encode("ascii"), name.encode("utf-16-le")))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def stripped(objcopy, library):
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "update.dll")
        subprocess.run([objcopy, "--strip-all", library, copy], check=True)
        return read(copy)


def main(objcopy, shipped, test_build):
    problems = []
    for what, data in (("stripped", stripped(objcopy, shipped)), ("with debug information", read(shipped))):
        problems += ["%s (%s): holds %s" % (shipped, what, n) for n in NAMES if found(data, n)]
    data = read(test_build)
    problems += ["%s: lacks %s (the search is blind)" % (test_build, n) for n in NAMES if not found(data, n)]
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
