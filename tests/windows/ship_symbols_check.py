#!/usr/bin/env python3
"""Every shipped program and library is stripped, names its debug file by a link whose
checksum matches, and that file resolves an address of the program to its source line.
   ship_symbols_check.py <objcopy> <objdump> <nm> <addr2line> <shipped folder> <symbols folder>"""
import os
import subprocess
import sys
import tempfile
import zlib

SHIPPED = ["zanvo.exe", "update.exe", "update.dll", "herald.dll", "report.dll", "gif.dll"]


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def sections(objdump, path):
    names = set()
    for line in run(objdump, "-h", path).splitlines():
        parts = line.split()
        if len(parts) > 2 and parts[0].isdigit():
            names.add(parts[1])
    return names


def debug_link(objcopy, path):
    """The file name and CRC-32 held in .gnu_debuglink."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "link")
        run(objcopy, "--dump-section", ".gnu_debuglink=" + out, path, os.path.join(tmp, "copy"))
        with open(out, "rb") as f:
            data = f.read()
    name = data.split(b"\0", 1)[0].decode()
    offset = (len(name) + 1 + 3) // 4 * 4
    return name, int.from_bytes(data[offset:offset + 4], "little")


def main(objcopy, objdump, nm, addr2line, ship, symbols):
    problems = []
    for file in SHIPPED:
        shipped = os.path.join(ship, file)
        debug = os.path.join(symbols, file + ".debug")
        found = sections(objdump, shipped)
        if any(s.startswith(".debug_") for s in found):
            problems.append(f"{file}: still carries debug sections")
        if ".gnu_debuglink" not in found:
            problems.append(f"{file}: no debug link")
            continue
        name, crc = debug_link(objcopy, shipped)
        with open(debug, "rb") as f:
            actual = zlib.crc32(f.read())
        if name != file + ".debug" or crc != actual:
            problems.append(f"{file}: links {name} {crc:08x}, the file is {file}.debug {actual:08x}")
        if ".debug_info" not in sections(objdump, debug):
            problems.append(f"{file}.debug: no debug information")
    # A crash address in zanvo.exe, read back to its source line.
    debug = os.path.join(symbols, "zanvo.exe.debug")
    address = next((l.split()[0] for l in run(nm, debug).splitlines() if l.endswith(" _WinMain@16")), None)
    line = run(addr2line, "-e", debug, "0x" + address) if address else ""
    if "editor/winmain.cpp:" not in line:
        problems.append(f"WinMain's address reads back as {line.strip() or 'nothing'}")
    for p in problems:
        print(p)
    print(f"{len(SHIPPED)} files checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:7]))
