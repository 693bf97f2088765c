#!/usr/bin/python3
"""The installer's side panels against their generator: the size and format NSIS's Modern UI takes, the committed
files the generator's output byte for byte, every line of text readable on its ground and inside its margins, and
the two panels told apart."""
import os
import sys
import tempfile
import unittest

from PIL import Image

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "skin"))
import generate_installer_art as A  # noqa: E402

FOLDER = os.path.join(ROOT, "skin", "installer")
NAMES = ("welcome.bmp", "uninstall.bmp")


def luminance(colour):
    def channel(value):
        value /= 255
        return value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in colour[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


class InstallerArt(unittest.TestCase):
    def test_format(self):
        for name in NAMES:
            with self.subTest(panel=name):
                with open(os.path.join(FOLDER, name), "rb") as file:
                    header = file.read(30)
                self.assertEqual(header[:2], b"BM")
                picture = Image.open(os.path.join(FOLDER, name))
                self.assertEqual((picture.format, picture.mode, picture.size), ("BMP", "RGB", A.PANEL_SIZE))
                self.assertEqual(int.from_bytes(header[28:30], "little"), 24)  # bits per pixel

    def test_committed_files_are_the_generators(self):
        with tempfile.TemporaryDirectory() as first:
            A.main(["generate_installer_art.py", first])
            for name in NAMES:
                with self.subTest(panel=name), open(os.path.join(first, "installer", name), "rb") as made, \
                        open(os.path.join(FOLDER, name), "rb") as committed:
                    self.assertEqual(made.read(), committed.read())

    def test_texts_read_on_their_ground(self):
        # The ground of a line: the panel's colour beside it, in the margin left of its rectangle, where no ink is.
        for name in NAMES:
            picture = Image.open(os.path.join(FOLDER, name)).convert("RGB")
            for value, rect, face, colour in A.text_rows(name.removesuffix(".bmp")):
                with self.subTest(panel=name, text=value):
                    ground = picture.getpixel((1, (rect.top + rect.bottom) // 2))
                    self.assertGreaterEqual(contrast(colour, ground), 4.5)
                    self.assertLessEqual(A.S.text_width(value, face), rect.width)

    def test_panels_differ_only_below_the_header(self):
        welcome, uninstall = (Image.open(os.path.join(FOLDER, name)) for name in NAMES)
        header = (0, 0, A.PANEL_SIZE[0], A.HEADER_HEIGHT)
        self.assertEqual(welcome.crop(header).tobytes(), uninstall.crop(header).tobytes())
        mark = (0, A.MARK_TOP, A.PANEL_SIZE[0], A.MARK_TOP + A.MARK_SIZE)
        self.assertNotEqual(welcome.crop(mark).tobytes(), uninstall.crop(mark).tobytes())


if __name__ == "__main__":
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(
        unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__]))
    sys.exit(0 if result.wasSuccessful() else 1)
