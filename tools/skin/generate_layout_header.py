#!/usr/bin/python3
"""Writes skin/SkinLayout.h, the program's copy of the skin geometry in skin_layout.py.

    /usr/bin/python3 tools/skin/generate_layout_header.py [--check] [--header PATH]

The header is committed, like the pictures, so that the build needs no Python. With --check nothing is
written: the exit status is 1, with the differences, when the header is not what skin_layout.py makes
now (run without --check to bring it up to date).

Only the names listed in SECTIONS go into the header, each in the C++ type its value's shape calls for:
a Rect is a RECT, a tuple of Rects a std::array<RECT, N>, a pair a SIZE (names ending in _SIZE) or a
POINT, an int an int and a float a float. Names are PascalCase: LIST_ITEM_HEIGHT is ListItemHeight.
"""

import argparse
import difflib
import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skin_layout as L  # noqa: E402
from skin_layout import Rect  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HEADER = os.path.join(ROOT, "skin", "SkinLayout.h")

# (comment on the section's coordinates, ((name, comment or None), ...)), in the header's order.
SECTIONS = (
    ("The main window, in window coordinates: 0, 0 is its top-left corner (it has no caption or border).", (
        ("WINDOW_SIZE", "Also the size of its pictures."),
        ("CLOSE_BUTTON", "Buttons of the window pictures are cut from the same place."),
        ("SERIES_BUTTON", None),
        ("INFO_TEXT", "The information line (str_info), right-aligned, InfoPoints in size."),
        ("INFO_POINTS", None),
        ("TAB_BUTTONS", "Their faces are cut from TabStripButtons."),
        ("PAGE_AREA", "Where every page stands."),
    )),
    ("Page pictures: the tab strip's StripHeight rows over the page body, in picture coordinates.", (
        ("PAGE_PICTURE_SIZE", None),
        ("STRIP_HEIGHT", None),
        ("BODY_SIZE", None),
        ("TAB_STRIP_BUTTONS", "The tabs' faces, in the strip."),
    )),
    ("Pages, in body coordinates: 0, 0 is the page's top-left corner, StripHeight rows into its picture.", (
        ("WRITE_BUTTON", None),
        ("WRITE_CAPTION_RECT", "In the write button's own coordinates: its caption is centred in it."),
        ("MODEL_LIST", None),
        ("LIST_ITEM_HEIGHT", None),
        ("LIST_FONT_HEIGHT", "Cell height of the model list's font."),
        ("LIST_TEXT_AT", "Where a row's text starts, from the row's top-left corner."),
        ("TICK_SIZE", None),
        ("TICK_FROM_ROW_RIGHT", "The tick's left edge stands this far left of its row's right edge."),
        ("PAIR_BUTTON", None),
        ("PAIR_CAPTION_OFFSET", "The pairing button's caption is centred, then moved by this."),
        ("INSTRUCTION_LINES", "The pairing pages' text lines, left-aligned, InstructionPoints in size."),
        ("INSTRUCTION_POINTS", None),
        ("STATUS_POSITION", "The status picture's top-left corner."),
        ("STATUS_SIZE", None),
    )),
    ("Message faces, in face coordinates: 0, 0 is the face picture's top-left corner, the box's too.", (
        ("FACE_SIZE", None),
        ("FACE_CLOSE_BUTTON", "Buttons of the face pictures are cut from the same place."),
        ("FACE_OK_BUTTON", None),
    )),
    ("Image buttons: the cell height of their caption font, in logical units.", (
        ("CAPTION_FONT_HEIGHT", None),
    )),
)

PREAMBLE = """\
// Made by tools/skin/generate_layout_header.py from tools/skin/skin_layout.py, which the skin pictures are
// drawn from too: do not edit by hand. Change skin_layout.py and run the generator; a test fails while the
// two disagree.
//
// Rectangles are left, top, right, bottom, right and bottom exclusive.
#pragma once

#include <windows.h>

#include <array>

namespace SkinLayout {
"""


def pascal_case(name):
    return "".join(word.capitalize() for word in name.split("_"))


def rect_literal(rect):
    return "{%d, %d, %d, %d}" % tuple(rect)


def declaration(name, value):
    """The constexpr definition of one name, as clang-format leaves it."""
    cpp = pascal_case(name)
    if isinstance(value, Rect):
        return [f"inline constexpr RECT {cpp} = {rect_literal(value)};"]
    if isinstance(value, tuple) and value and all(isinstance(item, Rect) for item in value):
        return ([f"inline constexpr std::array<RECT, {len(value)}> {cpp} = {{{{"]
                + [f"    {rect_literal(item)}," for item in value] + ["}};"])
    if isinstance(value, tuple) and len(value) == 2 and all(type(item) is int for item in value):
        kind = "SIZE" if name.endswith("_SIZE") else "POINT"
        return [f"inline constexpr {kind} {cpp} = {{{value[0]}, {value[1]}}};"]
    if type(value) is int:
        return [f"inline constexpr int {cpp} = {value};"]
    if type(value) is float:
        return [f"inline constexpr float {cpp} = {value!r}f;"]
    raise SystemExit(f"{name}: no C++ type for {value!r}")


def header_text():
    lines = [PREAMBLE.rstrip("\n")]
    for comment, names in SECTIONS:
        lines += ["", f"// {comment}", ""]
        for name, note in names:
            if not hasattr(L, name):
                raise SystemExit(f"skin_layout.py has no {name}")
            if note:
                lines.append(f"// {note}")
            lines += declaration(name, getattr(L, name))
    lines += ["", "}  // namespace SkinLayout", ""]
    text = "\n".join(lines)
    for line in text.splitlines():
        if len(line) > 120:  # clang-format would fold it, and --check fail on the folded file
            raise SystemExit(f"a header line longer than 120 characters: {line}")
    return text


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="write nothing; exit 1 when the header differs from skin_layout.py")
    parser.add_argument("--header", default=HEADER, help="the header's path (default: skin/SkinLayout.h)")
    options = parser.parse_args(argv)
    text = header_text()
    if not options.check:
        with open(options.header, "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
        return 0
    try:
        with open(options.header, encoding="utf-8", newline="") as current:
            present = current.read()
    except OSError as error:
        print(f"{options.header}: {error.strerror}", file=sys.stderr)
        return 1
    if present == text:
        return 0
    sys.stderr.writelines(difflib.unified_diff(present.splitlines(True), text.splitlines(True),
                                               options.header, "from skin_layout.py"))
    print(f"{options.header} is not what skin_layout.py makes: run {os.path.basename(__file__)}",
          file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
