#!/usr/bin/python3
"""The committed skin pictures: catalogue, state sets, contrast of the texts drawn over them at run
time, message faces, and that they are what the generator makes now."""

import os
import statistics
import struct
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageChops

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATOR = os.path.join(ROOT, "tools", "skin", "generate_skin.py")
SKIN = os.path.join(ROOT, "skin")
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(GENERATOR))
import skin_layout as L  # noqa: E402
from skin_layout import Rect  # noqa: E402


def rgb(value):
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)


# Colours the program draws at run time.
SLATE = rgb(0x555F73)
WHITE = rgb(0xFFFFFF)
PRESSED_GREEN = rgb(0x39B54A)
LIST_SELECTED = rgb(0x3B6645)
# A colour counts as the accent green or the warning red when it is near these.
GREENISH = lambda c: c[1] > 120 and c[1] > c[0] + 50 and c[1] > c[2] + 50  # noqa: E731
REDDISH = lambda c: c[0] > 150 and c[0] > c[1] + 80 and c[0] > c[2] + 80  # noqa: E731

TEXT_FLOOR = 4.5  # WCAG floor for small text
GLYPH_FLOOR = 3.0  # WCAG floor for glyphs and large marks


def load(picture_id):
    return Image.open(os.path.join(SKIN, "png", f"{picture_id}.png"))


def luminance(colour):
    def channel(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4

    r, g, b = colour[:3]
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def pixels(picture, rect):
    return list(picture.convert("RGB").crop(tuple(rect)).getdata())


def median_colour(picture, rect):
    values = pixels(picture, rect)
    return tuple(int(statistics.median(v[i] for v in values)) for i in range(3))


def masked(picture, rects):
    copy = picture.convert("RGBA")
    for rect in rects:
        copy.paste((0, 0, 0, 0), tuple(rect))
    return copy


def first_difference(a, b):
    """The bounding box of the pixels that differ in any channel, or None."""
    bands = ImageChops.difference(a.convert("RGBA"), b.convert("RGBA")).split()
    combined = bands[0]
    for band in bands[1:]:
        combined = ImageChops.lighter(combined, band)
    return combined.getbbox()


def differing_pixels(a, b, rect):
    a_pixels = list(a.convert("RGBA").crop(tuple(rect)).getdata())
    b_pixels = list(b.convert("RGBA").crop(tuple(rect)).getdata())
    return sum(1 for p, q in zip(a_pixels, b_pixels) if p != q)


class Catalogue(unittest.TestCase):
    def test_every_picture_has_its_size_and_mode(self):
        for picture_id, (size, mode) in sorted(L.CATALOGUE.items()):
            with self.subTest(picture=picture_id):
                picture = load(picture_id)
                self.assertEqual(picture.format, "PNG")
                self.assertEqual(picture.size, size)
                self.assertEqual(picture.mode, mode)

    def test_no_other_pictures(self):
        # 138 to 141, an alternative skin nothing loads, are left out on purpose.
        names = sorted(os.listdir(os.path.join(SKIN, "png")))
        self.assertEqual(names, sorted(f"{picture_id}.png" for picture_id in L.CATALOGUE))

    def test_icon_holds_each_size_drawn_for_it(self):
        with open(os.path.join(SKIN, "QuelmPair.ico"), "rb") as ico:
            data = ico.read()
        reserved, kind, count = struct.unpack_from("<HHH", data)
        self.assertEqual((reserved, kind, count), (0, 1, len(L.ICON_SIZES)))
        icon = Image.open(os.path.join(SKIN, "QuelmPair.ico"))
        for number, size in enumerate(L.ICON_SIZES):
            with self.subTest(size=size):
                width, height, _, _, planes, bits = struct.unpack_from("<BBBBHH", data,
                                                                       6 + 16 * number)
                self.assertEqual((width, height, planes, bits), (size, size, 1, 32))
                image = icon.ico.getimage((size, size)).convert("RGBA")
                alpha = image.getchannel("A")
                self.assertEqual(alpha.getpixel((0, 0)), 0)  # a shape, not a square
                opaque = [p for p in image.getdata() if p[3] == 255]
                self.assertGreater(len(opaque), size * size // 4)
                self.assertTrue(any(GREENISH(p) for p in opaque))


class StateSets(unittest.TestCase):
    STATES = ("normal", "hover", "pressed")

    def test_pictures_agree_outside_their_buttons(self):
        for state_set in L.STATE_SETS:
            normal = load(state_set.normal)
            for state in ("hover", "pressed"):
                with self.subTest(surface=state_set.name, state=state):
                    other = load(getattr(state_set, state))
                    allowed = state_set.buttons + (state_set.pressed_extra if state == "pressed"
                                                   else ())
                    self.assertIsNone(first_difference(masked(normal, allowed),
                                                       masked(other, allowed)))

    def test_each_button_changes_with_its_state(self):
        for state_set in L.STATE_SETS:
            faces = {state: load(getattr(state_set, state)) for state in self.STATES}
            for button in state_set.buttons:
                for a, b in (("normal", "hover"), ("normal", "pressed"), ("hover", "pressed")):
                    with self.subTest(surface=state_set.name, button=button, states=(a, b)):
                        changed = differing_pixels(faces[a], faces[b], button)
                        self.assertGreater(changed, button.width * button.height // 10)

    def test_pressed_write_page_ticks_every_list_row(self):
        pressed, normal = load(L.WRITE_PRESSED), load(L.WRITE_NORMAL)
        rows = range(L.MODEL_LIST.top, L.MODEL_LIST.bottom - L.TICK_SIZE[1] + 1,
                     L.LIST_ITEM_HEIGHT)
        self.assertEqual(len(rows), 8)
        for row_top in rows:
            with self.subTest(row=row_top):
                tick = Rect.from_size(L.LIST_TICKS.left, row_top, *L.TICK_SIZE)
                tick = L.in_page_picture(tick)
                self.assertTrue(any(GREENISH(p) for p in pixels(pressed, tick)))
                self.assertFalse(any(GREENISH(p) for p in pixels(normal, tick)))

    def test_tab_row_of_the_window_is_the_normal_tab_strip(self):
        # The tabs end at x 475: the window's own picture shows the rest of the row.
        width = L.WINDOW_SIZE[0]
        window_row = load(L.WINDOW_NORMAL).crop((0, L.TAB_ROW_TOP, width, L.TAB_ROW_BOTTOM))
        for picture_id in (L.WRITE_NORMAL, L.PAIR_NORMAL, L.PAIR_HOVER, L.PAIR_PRESSED):
            with self.subTest(picture=picture_id):
                strip = load(picture_id).crop((0, 0, width, L.STRIP_HEIGHT))
                self.assertIsNone(first_difference(window_row, strip))

    def test_disabled_pages_are_the_normal_ones_dimmed(self):
        for disabled_id, normal_id, button in ((L.WRITE_DISABLED, L.WRITE_NORMAL, L.WRITE_BUTTON),
                                               (L.PAIR_DISABLED, L.PAIR_NORMAL, L.PAIR_BUTTON)):
            with self.subTest(picture=disabled_id):
                disabled, normal = load(disabled_id), load(normal_id)
                darker = [luminance(d) <= luminance(n) + 0.002
                          for d, n in zip(disabled.getdata(), normal.getdata())]
                self.assertTrue(all(darker))
                face = L.in_page_picture(button)
                dim = statistics.mean(map(luminance, pixels(disabled, face)))
                lit = statistics.mean(map(luminance, pixels(normal, face)))
                self.assertLess(dim, lit * 0.7)
                # Still the same page: its drawing lines up with the normal one.
                edges = ImageChops.difference(disabled.convert("L").point(lambda v: v * 2),
                                              normal.convert("L"))
                self.assertLess(statistics.mean(edges.getdata()), 40)


class ActionButtons(unittest.TestCase):
    # Each page kind's action button with its resting and disabled pictures.
    BUTTONS = (("write", L.WRITE_BUTTON, L.WRITE_NORMAL, L.WRITE_DISABLED),
               ("pairing", L.PAIR_BUTTON, L.PAIR_NORMAL, L.PAIR_DISABLED))

    def test_resting_button_is_framed_in_green_and_the_disabled_one_is_not(self):
        # At rest the button must read as ready, not as the disabled picture: a green frame all round.
        for name, button, normal_id, disabled_id in self.BUTTONS:
            face = L.in_page_picture(button)
            sides = {"top": Rect(face.left + 8, face.top, face.right - 8, face.top + 2),
                     "left": Rect(face.left, face.top + 8, face.left + 2, face.bottom - 8),
                     "right": Rect(face.right - 2, face.top + 8, face.right, face.bottom - 8),
                     "bottom": Rect(face.left + 8, face.bottom - 4, face.right - 8, face.bottom)}
            for side, rect in sides.items():
                with self.subTest(button=name, side=side):
                    normal = pixels(load(normal_id), rect)
                    self.assertGreater(sum(1 for p in normal if GREENISH(p)), len(normal) // 2)
                    self.assertFalse(any(GREENISH(p) for p in pixels(load(disabled_id), rect)))

    def test_resting_button_is_raised(self):
        # Its lowest rows, the frame's base, are darker than the frame above them.
        for name, button, normal_id, _ in self.BUTTONS:
            with self.subTest(button=name):
                face = L.in_page_picture(button)
                picture = load(normal_id)
                frame = median_colour(picture, Rect(face.left + 8, face.top, face.right - 8, face.top + 2))
                base = median_colour(picture, Rect(face.left + 8, face.bottom - 2, face.right - 8,
                                                   face.bottom))
                self.assertTrue(GREENISH(base))
                self.assertLess(luminance(base), luminance(frame) * 0.8)


def caption_area(button):
    """Where a 12-pixel caption stands: the button without its rounded edge."""
    return L.in_page_picture(button).inset(8, 6)


# Each text the program draws over a picture, the colour it draws it in, and the floor its contrast
# against the median colour under it must reach; no pixel under it may fall below the glyph floor.
# SKIN.md's figures for these colours: slate 6.4:1 on white, white 7.6:1 on #4A5466, green 6.7:1
# on #14181C, white 8.8:1 on #2D523E.
RUNTIME_TEXTS = (
    ("str_info", L.WINDOW_NORMAL, L.INFO_TEXT, SLATE, TEXT_FLOOR),
    ("write caption at rest", L.WRITE_NORMAL, caption_area(L.WRITE_BUTTON), SLATE, TEXT_FLOOR),
    ("write caption under the mouse", L.WRITE_HOVER, caption_area(L.WRITE_BUTTON), WHITE,
     TEXT_FLOOR),
    ("str_writeing, button pressed", L.WRITE_PRESSED, caption_area(L.WRITE_BUTTON),
     PRESSED_GREEN, TEXT_FLOOR),
    ("pairing caption at rest", L.PAIR_NORMAL, caption_area(L.PAIR_BUTTON), SLATE, TEXT_FLOOR),
    ("pairing caption under the mouse", L.PAIR_HOVER, caption_area(L.PAIR_BUTTON), WHITE,
     TEXT_FLOOR),
    ("pairing caption pressed", L.PAIR_PRESSED, caption_area(L.PAIR_BUTTON), PRESSED_GREEN,
     TEXT_FLOOR),
) + tuple(
    (f"pairing instruction line {number}", L.PAIR_NORMAL,
     L.in_page_picture(line).clipped(*L.PAGE_PICTURE_SIZE), WHITE, TEXT_FLOOR)
    for number, line in enumerate(L.INSTRUCTION_LINES, 1))


class Contrast(unittest.TestCase):
    def test_runtime_texts_read_on_their_pictures(self):
        for name, picture_id, rect, colour, floor in RUNTIME_TEXTS:
            with self.subTest(text=name):
                picture = load(picture_id)
                ratio = contrast(colour, median_colour(picture, rect))
                worst = min(contrast(colour, p) for p in pixels(picture, rect))
                print(f"  {name}: {ratio:.1f}:1 on the median, {worst:.1f}:1 at worst")
                self.assertGreaterEqual(ratio, floor)
                self.assertGreaterEqual(worst, GLYPH_FLOOR)

    def test_tick_stands_out_on_a_selected_row(self):
        tick = load(L.TICK)
        opaque = [p for p in tick.getdata() if p[3] == 255]
        brightest = max(opaque, key=luminance)
        self.assertGreaterEqual(contrast(brightest, LIST_SELECTED), GLYPH_FLOOR)
        self.assertTrue(any(GREENISH(p) for p in opaque))
        self.assertEqual(tick.getpixel((0, 0))[3], 0)


class MessageFaces(unittest.TestCase):
    def test_all_six_share_one_frame(self):
        first = L.MESSAGE_FACES[0]
        for name, ids, _, _ in L.MESSAGE_FACES[1:]:
            for state, (picture_id, first_id) in enumerate(zip(ids, first[1])):
                with self.subTest(face=name, state=state):
                    self.assertIsNone(first_difference(
                        masked(load(picture_id), [L.FACE_MESSAGE_AREA]),
                        masked(load(first_id), [L.FACE_MESSAGE_AREA])))

    def test_message_stays_clear_of_title_band_and_buttons(self):
        for button in (L.FACE_CLOSE_BUTTON, L.FACE_OK_BUTTON):
            self.assertFalse(L.FACE_MESSAGE_AREA.intersects(button))
        width, height = L.FACE_SIZE
        self.assertEqual(L.FACE_CLOSE_BUTTON, Rect(245, 0, 279, 28))
        self.assertEqual(L.FACE_OK_BUTTON, Rect(208, 112, 252, 132))
        self.assertTrue(0 < L.FACE_MESSAGE_AREA.left and L.FACE_MESSAGE_AREA.right < width)

    def test_each_face_says_its_own_message(self):
        areas = {}
        for name, ids, _, _ in L.MESSAGE_FACES:
            areas[name] = load(ids[0]).crop(tuple(L.FACE_MESSAGE_AREA))
        names = list(areas)
        for i, a in enumerate(names):
            for b in names[i + 1:]:
                with self.subTest(faces=(a, b)):
                    self.assertIsNotNone(first_difference(areas[a], areas[b]))

    def test_success_is_green_and_failures_red(self):
        for name, ids, icon, _ in L.MESSAGE_FACES:
            with self.subTest(face=name):
                area = pixels(load(ids[0]), L.FACE_MESSAGE_AREA)
                green = sum(1 for p in area if GREENISH(p))
                red = sum(1 for p in area if REDDISH(p))
                if icon == "ring":
                    self.assertGreater(green, 50)
                    self.assertEqual(red, 0)
                else:
                    self.assertGreater(red, 50)
                    self.assertEqual(green, 0)

    def test_buttons_are_green_only_under_the_mouse(self):
        for name, (face_id, hover_id, pressed_id), _, _ in L.MESSAGE_FACES:
            for button in (L.FACE_CLOSE_BUTTON, L.FACE_OK_BUTTON):
                with self.subTest(face=name, button=button):
                    def greens(picture_id):
                        return sum(1 for p in pixels(load(picture_id), button) if GREENISH(p))
                    self.assertGreater(greens(hover_id), 10)
                    self.assertEqual(greens(face_id), 0)
                    self.assertEqual(greens(pressed_id), 0)


class StatusPictures(unittest.TestCase):
    READY = (L.STATUS_RECEIVER_READY, L.STATUS_KEYBOARD_READY, L.STATUS_MOUSE_READY)
    SYMBOL = Rect(6, 6, 29, 29)

    def test_ready_pictures_differ_only_in_their_symbol(self):
        first = load(self.READY[0])
        for picture_id in self.READY[1:]:
            with self.subTest(picture=picture_id):
                other = load(picture_id)
                self.assertIsNone(first_difference(masked(first, [self.SYMBOL]),
                                                   masked(other, [self.SYMBOL])))
                self.assertGreater(differing_pixels(first, other, self.SYMBOL), 10)

    def test_ready_is_green_and_missing_red(self):
        for picture_id, is_ready in [(i, True) for i in self.READY] + [(L.STATUS_MISSING, False)]:
            with self.subTest(picture=picture_id):
                symbol = pixels(load(picture_id), self.SYMBOL)
                self.assertEqual(any(GREENISH(p) for p in symbol), is_ready)
                self.assertEqual(any(REDDISH(p) for p in symbol), not is_ready)

    def test_chips_are_opaque_inside_with_round_corners(self):
        for picture_id in self.READY + (L.STATUS_MISSING,):
            with self.subTest(picture=picture_id):
                alpha = load(picture_id).getchannel("A")
                self.assertEqual(alpha.getpixel((0, 0)), 0)
                self.assertEqual(alpha.getpixel((L.STATUS_SIZE[0] - 1, L.STATUS_SIZE[1] - 1)), 0)
                self.assertEqual(alpha.getpixel((60, 17)), 255)


class Generator(unittest.TestCase):
    def generate(self, folder):
        subprocess.run(["/usr/bin/python3", GENERATOR, folder], check=True)

    def test_committed_pictures_are_what_the_generator_makes(self):
        with tempfile.TemporaryDirectory() as first, tempfile.TemporaryDirectory() as second:
            self.generate(first)
            self.generate(second)
            for picture_id in sorted(L.CATALOGUE):
                with self.subTest(picture=picture_id):
                    name = os.path.join("png", f"{picture_id}.png")
                    made = Image.open(os.path.join(first, name))
                    committed = load(picture_id)
                    self.assertEqual((made.mode, made.size), (committed.mode, committed.size))
                    self.assertIsNone(first_difference(made, committed))
                    with open(os.path.join(first, name), "rb") as a, \
                            open(os.path.join(second, name), "rb") as b:
                        self.assertEqual(a.read(), b.read())  # the same bytes on every run
            with open(os.path.join(first, "QuelmPair.ico"), "rb") as made, \
                    open(os.path.join(SKIN, "QuelmPair.ico"), "rb") as committed:
                self.assertEqual(made.read(), committed.read())


if __name__ == "__main__":
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(
        unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__]))
    # A test with failing cases counts once, as its cases are reported one by one.
    failed = len({getattr(test, "test_case", test).id()
                  for test, _ in result.failures + result.errors})
    print(f"{result.testsRun - failed} passed, {failed} failed")
    sys.exit(0 if result.wasSuccessful() else 1)
