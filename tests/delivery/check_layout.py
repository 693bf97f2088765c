#!/usr/bin/python3
"""The delivered zip against its layout: the zip holds exactly the layout's files, byte for byte, the layout
holds exactly the delivered files, and every program in it is built for the layout's architecture."""
import argparse
import os
import struct
import sys
import zipfile

PROGRAM_FILES = ["Amber24/QuelmPair.exe", "Amber24/QuelmStation.exe", "Amber24/QuelmPair.xml", "Amber24/language.xml",
                 "Amber24/help.chm"]
MACHINES = {"i686": 0x014C, "x86_64": 0x8664}


def pe_machine(data):
    """The machine field of a PE image's file header, or None when data is not one."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    if data[offset:offset + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", data, offset + 4)[0]


def layout_files(layout):
    found = []
    for folder, _, names in os.walk(layout):
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), layout).replace(os.sep, "/"))
    return sorted(found)


def problems(zip_path, layout, arch, chooser):
    expected = sorted(PROGRAM_FILES + (["chooser.exe"] if chooser else []))
    with zipfile.ZipFile(zip_path) as archive:
        entries = {info.filename: info for info in archive.infolist() if not info.is_dir()}
        if sorted(entries) != expected:
            yield f"the zip holds {sorted(entries)}, not {expected}"
        present = layout_files(layout)
        if present != expected:
            yield f"the layout holds {present}, not {expected}"
        for name in sorted(set(entries) & set(present)):
            data = archive.read(entries[name])
            with open(os.path.join(layout, name), "rb") as file:
                if data != file.read():
                    yield f"{name} in the zip differs from the layout's"
            if name.endswith(".exe") and pe_machine(data) != MACHINES[arch]:
                yield f"{name} is not a Windows program for {arch}"
            if name.endswith(".chm") and data[:4] != b"ITSF":
                yield f"{name} is not a compiled help file"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--zip", required=True)
    parser.add_argument("--layout", required=True)
    parser.add_argument("--arch", required=True, choices=sorted(MACHINES))
    parser.add_argument("--chooser", action="store_true", help="the layout has chooser.exe")
    parser.add_argument("--remove-on-failure", action="store_true",
                        help="remove a zip that fails, so that the next build makes it again")
    options = parser.parse_args()
    found = list(problems(options.zip, options.layout, options.arch, options.chooser))
    for problem in found:
        print(f"dist: {problem}", file=sys.stderr)
    if found and options.remove_on_failure:
        os.remove(options.zip)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
