#!/usr/bin/python3
"""Draws the installer's pictures: the side panel of its welcome and finish pages, and the uninstaller's.

    /usr/bin/python3 tools/skin/generate_installer_art.py [OUTPUT_FOLDER]

writes OUTPUT_FOLDER/installer/welcome.bmp and uninstall.bmp (default: the repository's skin/, whose output is
committed so that the build needs no generator). 164 x 314 pixels, 24-bit BMP, as NSIS's Modern UI wants for
MUI_WELCOMEFINISHPAGE_BITMAP. The same bytes on every run.

The panel is the window turned on its side: the light header with the name, the dark tab strip as a band, the
dark green page body holding the receiver of the program's icon, large, and the two jobs in Chinese and English.
The uninstaller's panel is the same with the receiver unlit (metal instead of the accent green) and its own line,
so an administrator sees at a glance which of the two is running. Palette, font and shapes are the skin's.
"""

import os
import sys

from PIL import Image

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_skin as S  # noqa: E402
from skin_layout import Rect  # noqa: E402

PANEL_SIZE = (164, 314)
HEADER_HEIGHT = 56
BAND_HEIGHT = 8
MARK_SIZE = 96
MARK_TOP = 100
NAME = "QuelmPair"
JOBS = ("写码 · 对码", "Code writing · Pairing")
FOOTER = {"welcome": ("2.4G 无线鼠标 · 键盘", "2.4G mice · keyboards"),
          "uninstall": ("卸载", "Removal")}


def text_rows(kind):
    """The panel's lines of text: (text, rectangle it is centred in, face, colour)."""
    width, height = PANEL_SIZE
    rows_top = MARK_TOP + MARK_SIZE + 4
    footer_top = height - 56
    chinese, english = FOOTER[kind]
    return [
        (NAME, Rect(0, 0, width, HEADER_HEIGHT - 1), S.font(S.TITLE_SIZE + 3, bold=True), S.INK),
        (JOBS[0], Rect(8, rows_top, width - 8, rows_top + 22), S.font(S.LABEL_SIZE + 2), S.BODY_TEXT),
        (JOBS[1], Rect(8, rows_top + 22, width - 8, rows_top + 40), S.font(S.SMALL_SIZE), S.BODY_HINT),
        (chinese, Rect(8, footer_top + 8, width - 8, footer_top + 28), S.font(S.SMALL_SIZE),
         S.BODY_TEXT if kind == "welcome" else S.BODY_HINT),
        (english, Rect(8, footer_top + 28, width - 8, footer_top + 46), S.font(S.SMALL_SIZE), S.BODY_HINT),
    ]


def draw_panel(kind):
    width, height = PANEL_SIZE
    canvas = Image.new("RGBA", PANEL_SIZE, S.WHITE + (255,))
    canvas.alpha_composite(S.gradient((width, HEADER_HEIGHT), S.HEADER_TOP, S.HEADER_BOTTOM), (0, 0))
    S.fill_rect(canvas, Rect(0, HEADER_HEIGHT - 1, width, HEADER_HEIGHT), S.HEADER_RULE)

    band_bottom = HEADER_HEIGHT + BAND_HEIGHT
    canvas.alpha_composite(S.gradient((width, BAND_HEIGHT), S.STRIP_TOP, S.STRIP_BOTTOM), (0, HEADER_HEIGHT))
    S.fill_rect(canvas, Rect(0, band_bottom - 1, width, band_bottom), S.STRIP_RULE)
    canvas.alpha_composite(S.gradient((width, height - band_bottom), S.BODY_TOP, S.BODY_BOTTOM), (0, band_bottom))

    body = S.ACCENT if kind == "welcome" else S.METAL_SHADE
    S.receiver_mark(canvas, ((width - MARK_SIZE) // 2, MARK_TOP), MARK_SIZE, body, S.METAL, S.METAL_SHADE)

    footer_top = height - 56
    S.fill_rect(canvas, Rect(16, footer_top, width - 16, footer_top + 1), S.PANEL_EDGE)
    for value, rect, face, colour in text_rows(kind):
        S.text_in(canvas, rect, value, face, colour)
    return canvas.convert("RGB")


def panels():
    return {f"{kind}.bmp": draw_panel(kind) for kind in FOOTER}


def main(argv):
    if len(argv) > 2:
        sys.exit("usage: generate_installer_art.py [OUTPUT_FOLDER]")
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out_folder = os.path.join(argv[1] if len(argv) == 2 else os.path.join(root, "skin"), "installer")
    os.makedirs(out_folder, exist_ok=True)
    for name, picture in panels().items():
        picture.save(os.path.join(out_folder, name), "BMP")


if __name__ == "__main__":
    main(sys.argv)
