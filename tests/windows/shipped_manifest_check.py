#!/usr/bin/python3
"""shipped_manifest_check.py PROGRAM...

Each program (zanvo.exe, update.exe) as Windows reads it before it runs: its manifest
(resource type 24, id 1) parses, asks to run asInvoker (never virtualised, never
elevated) and names every Windows version from Vista to 10/11 as supported, so that
Windows reports its own version to it; its PE header carries the large-address-aware
flag, so a 32-bit program gets 4 GB under 64-bit Windows. Exit 0 when all hold."""
import struct
import sys
import xml.etree.ElementTree as ET

RT_MANIFEST = 24
LARGE_ADDRESS_AWARE = 0x0020
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


class Pe:
    """The parts of a PE file this check reads: the file header's flags and the
    resource directory."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ file")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, optional_size, self.characteristics = struct.unpack_from(
            "<HHIIIHH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        self.resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, vsize, vaddr, rsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((vaddr, max(vsize, rsize), raw))

    def offset(self, rva):
        for vaddr, size, raw in self.sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raw
        raise ValueError("address %#x lies in no section" % rva)

    def resource(self, kind, ident):
        """The bytes of the first language of resource (kind, ident), or None."""
        if not self.resource_rva:
            return None
        root = self.offset(self.resource_rva)
        entry = root
        for wanted in (kind, ident, None):
            named, numbered = struct.unpack_from("<HH", self.data, entry + 12)
            found = None
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, entry + 16 + 8 * i)
                if wanted is None or (not name & 0x80000000 and name == wanted):
                    found = target
                    break
            if found is None:
                return None
            if found & 0x80000000:
                entry = root + (found & 0x7FFFFFFF)
            else:
                rva, size = struct.unpack_from("<II", self.data, root + found)
                start = self.offset(rva)
                return self.data[start:start + size]
        return None


def problems_of(path):
    with open(path, "rb") as f:
        pe = Pe(f.read())
    problems = []
    if not pe.characteristics & LARGE_ADDRESS_AWARE:
        problems.append("not large-address-aware")
    manifest = pe.resource(RT_MANIFEST, 1)
    if manifest is None:
        return problems + ["no manifest (resource 24, id 1)"]
    try:
        root = ET.fromstring(manifest)
    except ET.ParseError as e:
        return problems + ["the manifest does not parse: %s" % e]
    if root.tag != "{%s}assembly" % ASM_V1:
        problems.append("the manifest's root is %s" % root.tag)
    levels = [e.get("level") for e in root.iter("{%s}requestedExecutionLevel" % ASM_V3)
              if e.get("uiAccess", "false") == "false"]
    if levels != ["asInvoker"]:
        problems.append("requested execution levels %r, not asInvoker alone" % levels)
    named = {e.get("Id", "").lower() for e in root.iter("{%s}supportedOS" % COMPATIBILITY)}
    for guid, system in SUPPORTED_OS.items():
        if guid not in named:
            problems.append("%s is not named as supported" % system)
    return problems


def main(paths):
    failed = 0
    for path in paths:
        problems = problems_of(path)
        for p in problems:
            print("%s: %s" % (path, p))
        if not problems:
            print("%s: manifest and header as shipped" % path)
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
