#!/usr/bin/python3
"""The delivered zip against its layout: the zip holds exactly the layout's files, byte for byte, the layout
holds exactly the delivered files, and every program in it is built for the layout's architecture, carries no
debug sections (a release build, stripped) and, where operators see it in the Start menu or the task bar, the
program's icon."""
import argparse
import os
import sys
import zipfile

from pe_image import RT_GROUP_ICON, RT_ICON, PeImage

PROGRAM_FILES = ["Amber24/QuelmPair.exe", "Amber24/QuelmStation.exe", "Amber24/QuelmPair.xml", "Amber24/language.xml",
                 "Amber24/help.chm"]
MACHINES = {"i686": 0x014C, "x86_64": 0x8664}
# The Start-menu shortcut shows chooser.exe's first icon; the uninstall entry and the task bar QuelmPair.exe's.
WITH_ICON = ["chooser.exe", "Amber24/QuelmPair.exe"]


def program_problems(name, data, arch):
    try:
        image = PeImage(data)
    except ValueError as error:
        yield f"{name} is not a Windows program: {error}"
        return
    if image.machine != MACHINES[arch]:
        yield f"{name} is not a Windows program for {arch}"
    if image.debug_sections():
        yield f"{name} carries debug sections {image.debug_sections()}: not a stripped release build"
    if name in WITH_ICON and not {RT_GROUP_ICON, RT_ICON} <= set(image.resource_types()):
        yield f"{name} has no icon among its resources (types {image.resource_types()})"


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
            if name.endswith(".exe"):
                yield from program_problems(name, data, arch)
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
