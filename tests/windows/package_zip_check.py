#!/usr/bin/env python3
"""The portable zip holds the shipped folder under "Zanvo/", byte for byte, and nothing else.
   package_zip_check.py <zip> <shipped folder>"""
import os
import sys
import zipfile


def main(zip_path, ship):
    expected = {}
    for folder, dirs, files in os.walk(ship):
        rel = os.path.relpath(folder, ship)
        prefix = "Zanvo/" if rel == "." else "Zanvo/" + rel.replace(os.sep, "/") + "/"
        expected[prefix] = None
        for name in files:
            with open(os.path.join(folder, name), "rb") as f:
                expected[prefix + name] = f.read()
    with zipfile.ZipFile(zip_path) as z:
        found = {i.filename: (None if i.is_dir() else z.read(i)) for i in z.infolist()}
    problems = [f"missing {n}" for n in expected if n not in found]
    problems += [f"not shipped {n}" for n in found if n not in expected]
    problems += [f"differs {n}" for n in expected if n in found and found[n] != expected[n]]
    for p in sorted(problems):
        print(p)
    print(f"{len(expected)} entries checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
