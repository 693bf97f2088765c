#!/usr/bin/python3
"""Draws the QuelmPair skin: every PNG picture of the window, its pages, status chips and message
faces, and the program icon.

    /usr/bin/python3 tools/skin/generate_skin.py [OUTPUT_FOLDER]

writes OUTPUT_FOLDER/png/<id>.png and OUTPUT_FOLDER/QuelmPair.ico (default: the repository's skin/,
whose output is committed so that the build needs no generator). It needs Debian's python3-pil and
the Noto Sans CJK fonts of fonts-noto-cjk. The output is the same bytes on every run.

Geometry comes from skin_layout.py, which the tests read too. Theme: a light header, a dark tab
strip, dark green page bodies in the family of the model list's colours, one accent green for what
is lit or ready, one red for what went wrong. Shapes are drawn four times larger and reduced, so
their edges are antialiased on whole pixels; text is drawn at its own size with the font's hinting.
Whatever depends on a button's state is drawn inside that button's rectangle only, so the pictures
of a state set agree everywhere else.
"""

import os
import struct
import sys

from PIL import Image, ImageChops, ImageDraw, ImageEnhance, ImageFont

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skin_layout as L  # noqa: E402
from skin_layout import Rect  # noqa: E402

SUPERSAMPLE = 4
RADIUS = 6  # every rounded corner
STROKE = 2  # every glyph stroke; frames and separators are 1-pixel hairlines


def rgb(value):
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)


# Colours fixed by the program's run-time drawing.
SLATE = rgb(0x555F73)  # str_info and button captions at rest
ACCENT = rgb(0x39B54A)  # pressed captions, str_writeing; our accent for lit, ready, done
LIST_BACKGROUND = rgb(0x2D523E)
LIST_SELECTED = rgb(0x3B6645)

# Theme.
INK = rgb(0x1E2329)
WINDOW_FRAME = rgb(0x14181C)
HEADER_TOP, HEADER_BOTTOM, HEADER_RULE = rgb(0xF7F9FA), rgb(0xEBEFF2), rgb(0xC9D1D9)
HEADER_SUBTITLE = rgb(0x6B7585)
STRIP_TOP, STRIP_BOTTOM, STRIP_RULE = rgb(0x262C33), rgb(0x1A1F25), rgb(0x0F1216)
TAB_LABEL, TAB_SEPARATOR, TAB_HOVER = rgb(0x9BA5B3), rgb(0x343C45), rgb(0x313A44)
BODY_TOP, BODY_BOTTOM = rgb(0x234333), rgb(0x1B3429)
BODY_TEXT, BODY_HINT = rgb(0xE3ECE6), rgb(0xA9BFB1)
PANEL_EDGE, BODY_RULE = rgb(0x4B7A5C), rgb(0x30573F)
# The action buttons at rest: a light face for the fixed slate caption, raised on an accent-green frame
# whose darker base shows below it as the button's thickness, so the button reads as ready.
FACE_REST_TOP, FACE_REST_BOTTOM, FACE_REST_SHADE = rgb(0xFFFFFF), rgb(0xE4ECE6), rgb(0xC8D6CC)
FACE_REST_BASE = rgb(0x1F7A2E)
FACE_HOVER_TOP, FACE_HOVER_BOTTOM, FACE_HOVER_EDGE = rgb(0x56627A), rgb(0x455064), rgb(0x707D96)
FACE_PRESSED = rgb(0x161B20)
WHITE = (255, 255, 255)
GLYPH_GREY = rgb(0x7D8796)
CLOSE_HOVER, CLOSE_PRESSED = rgb(0x4A5466), INK
SERIES_REST, SERIES_REST_EDGE, SERIES_HOVER = rgb(0xE3E8ED), rgb(0xC3CBD4), rgb(0xD3DAE2)
WARNING_RED = rgb(0xD9443A)
CHIP_FILL = rgb(0x142219)
METAL, METAL_SHADE = rgb(0xCDD4DB), rgb(0x7D8796)
# Message faces: the close glyph and the OK label grey at rest, green under the mouse and a light
# blue-grey when pressed.
DIALOG_LABEL_REST, DIALOG_LABEL_PRESSED = rgb(0xAEB6C2), rgb(0xC8D4E2)
DIALOG_BUTTON_HOVER, DIALOG_BUTTON_PRESSED = rgb(0x263129), rgb(0x101418)
DIALOG_FRAME, DIALOG_BUTTON_ROW = rgb(0x4A5466), rgb(0x18302A)
MESSAGE_TEXT = rgb(0xF0F4F1)

LABEL_SIZE = 13  # tabs, page prompt, messages, series label
SMALL_SIZE = 12  # hints, status chips, dialog button; the smallest Chinese text drawn
TITLE_SIZE = 17

FONT_FOLDERS = ("/usr/share/fonts/opentype/noto", "/usr/share/fonts/truetype/noto",
                "/usr/share/fonts/opentype/noto-cjk")
FONT_FAMILY = "Noto Sans CJK SC"


# ---------------------------------------------------------------------------------------------
# Fonts


def _find_face(file_name):
    for folder in FONT_FOLDERS:
        path = os.path.join(folder, file_name)
        if not os.path.exists(path):
            continue
        for index in range(16):
            try:
                font = ImageFont.truetype(path, 12, index=index)
            except OSError:
                break
            if font.getname()[0] == FONT_FAMILY:
                return path, index
    sys.exit(f"generate_skin: {FONT_FAMILY} ({file_name}) not found in {', '.join(FONT_FOLDERS)}; "
             "install Debian's fonts-noto-cjk")


_faces = {}
_fonts = {}


def font(size, bold=False):
    key = (size, bold)
    if key not in _fonts:
        file_name = "NotoSansCJK-Bold.ttc" if bold else "NotoSansCJK-Regular.ttc"
        if file_name not in _faces:
            _faces[file_name] = _find_face(file_name)
        path, index = _faces[file_name]
        _fonts[key] = ImageFont.truetype(path, size, index=index,
                                         layout_engine=ImageFont.Layout.BASIC)
    return _fonts[key]


# ---------------------------------------------------------------------------------------------
# Drawing primitives. The canvas is RGBA; opaque pictures are converted to RGB when saved.


def _fill(canvas, mask, paint, position):
    """Blends `paint` (a colour or an image of the mask's size) through `mask` at `position`."""
    if isinstance(paint, Image.Image):
        layer = paint.convert("RGBA")
        alpha = ImageChops.multiply(layer.getchannel("A"), mask)
    else:
        layer = Image.new("RGBA", mask.size, tuple(paint[:3]) + (255,))
        alpha = mask if len(paint) == 3 else mask.point(lambda a: a * paint[3] // 255)
    layer.putalpha(alpha)
    canvas.alpha_composite(layer, position)


def shape(canvas, box, paint, draw):
    """Draws `draw(d, p)` four times larger into a mask of `box` and fills it with `paint`.
    `p(x, y)` maps canvas coordinates to the mask's; `s(v)` scales a length."""
    box = Rect(*[int(v) for v in box])
    mask = Image.new("L", (box.width * SUPERSAMPLE, box.height * SUPERSAMPLE), 0)
    d = ImageDraw.Draw(mask)

    def p(x, y):
        return ((x - box.left) * SUPERSAMPLE, (y - box.top) * SUPERSAMPLE)

    draw(d, p)
    _fill(canvas, mask.reduce(SUPERSAMPLE), paint, (box.left, box.top))


def _box(p, rect):
    """A rectangle in PIL's inclusive form, at the supersampled scale."""
    x0, y0 = p(rect[0], rect[1])
    x1, y1 = p(rect[2], rect[3])
    return [x0, y0, x1 - 1, y1 - 1]


def _rounded_rectangle(d, box, radius, fill, corners):
    """PIL's rounded rectangle, with square corners where `corners` (top left, top right, bottom
    right, bottom left) says False."""
    d.rounded_rectangle(box, radius, fill=fill)
    if corners is None:
        return
    x0, y0, x1, y1 = box
    squares = ((x0, y0, x0 + radius, y0 + radius), (x1 - radius, y0, x1, y0 + radius),
               (x1 - radius, y1 - radius, x1, y1), (x0, y1 - radius, x0 + radius, y1))
    for rounded_corner, square in zip(corners, squares):
        if not rounded_corner:
            d.rectangle(square, fill=fill)


def rounded(canvas, rect, paint, radius=RADIUS, corners=None):
    shape(canvas, rect, paint, lambda d, p: _rounded_rectangle(
        d, _box(p, rect), radius * SUPERSAMPLE, 255, corners))


def rounded_edge(canvas, rect, colour, radius=RADIUS, corners=None):
    """A hairline just inside a rounded rectangle."""
    inner = Rect(*rect).inset(1, 1)

    def draw(d, p):
        _rounded_rectangle(d, _box(p, rect), radius * SUPERSAMPLE, 255, corners)
        _rounded_rectangle(d, _box(p, inner), (radius - 1) * SUPERSAMPLE, 0, corners)

    shape(canvas, rect, colour, draw)


def gradient(size, top, bottom):
    width, height = size
    column = Image.new("RGBA", (1, height))
    for y in range(height):
        t = y / max(height - 1, 1)
        column.putpixel((0, y), tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,))
    return column.resize((width, height), Image.NEAREST)


def fill_rect(canvas, rect, colour):
    canvas.paste(tuple(colour) + (255,), tuple(rect))


def hairline_rect(canvas, rect, colour):
    left, top, right, bottom = rect
    for box in ((left, top, right, top + 1), (left, bottom - 1, right, bottom),
                (left, top, left + 1, bottom), (right - 1, top, right, bottom)):
        fill_rect(canvas, box, colour)


def line(canvas, box, colour, points, width=STROKE):
    shape(canvas, box, colour,
          lambda d, p: d.line([p(x, y) for x, y in points], fill=255, width=width * SUPERSAMPLE,
                              joint="curve"))


def cross(canvas, centre, half, colour):
    cx, cy = centre
    box = Rect(int(cx - half - 2), int(cy - half - 2), int(cx + half + 3), int(cy + half + 3))
    line(canvas, box, colour, [(cx - half, cy - half), (cx + half, cy + half)])
    line(canvas, box, colour, [(cx - half, cy + half), (cx + half, cy - half)])


# ---------------------------------------------------------------------------------------------
# Text


def text_width(text, face):
    return round(face.getlength(text))


def _ink_band(face):
    """Top and bottom of the ink of a full-height Chinese character, from the pen position."""
    _, top, _, bottom = face.getbbox("中")
    return top, bottom


def text(canvas, x, y, value, face, colour):
    """Draws `value` with its pen origin (the font's ascender line) at whole pixel (x, y)."""
    _, _, right, bottom = face.getbbox(value)
    mask = Image.new("L", (right + 2, bottom + 2), 0)
    ImageDraw.Draw(mask).text((0, 0), value, font=face, fill=255)
    _fill(canvas, mask, colour, (int(x), int(y)))


def text_in(canvas, rect, value, face, colour, align="centre"):
    """Draws one line centred vertically in `rect` by the ink of a Chinese character, so labels of
    one size share a baseline; horizontally centred or from the left edge."""
    top, bottom = _ink_band(face)
    y = rect.top + (rect.height - (bottom - top)) // 2 - top
    width = text_width(value, face)
    x = rect.left + (rect.width - width) // 2 if align == "centre" else rect.left
    text(canvas, x, y, value, face, colour)


# Punctuation that never starts a line, and that a line may end with beyond its width.
_CLOSING = set("，。、！？：；,.!?:;）)")
_PHRASE_END = set("，,")


def _tokens(value):
    """Characters, except that a run of Latin letters and digits stays whole and closing
    punctuation stays with what precedes it."""
    tokens = []
    for ch in value:
        latin = ch.isascii() and (ch.isalnum() or ch == ".")
        if tokens and ((latin and tokens[-1][-1].isascii() and tokens[-1][-1] not in _CLOSING)
                       or ch in _CLOSING):
            tokens[-1] += ch
        else:
            tokens.append(ch)
    return tokens


def wrap(value, face, width):
    """Lines of at most `width` pixels (closing punctuation may hang beyond), broken after a
    comma where the phrases allow it and between characters only inside a phrase too long for a
    line of its own."""
    def fits(line):
        return text_width(line.rstrip("".join(_CLOSING)), face) <= width

    phrases = [""]
    for token in _tokens(value):
        phrases[-1] += token
        if token[-1] in _PHRASE_END:
            phrases.append("")
    lines = [""]
    for phrase in filter(None, phrases):
        if fits(lines[-1] + phrase):
            lines[-1] += phrase
        elif fits(phrase):
            lines.append(phrase)
        else:
            for token in _tokens(phrase):
                if lines[-1] and not fits(lines[-1] + token):
                    lines.append("")
                lines[-1] += token
    return [line for line in lines if line]


# ---------------------------------------------------------------------------------------------
# Symbols


def receiver_mark(canvas, origin, size, body, connector, shade):
    """The receiver: a dongle seen from above, its body in `body`, its plug in `connector`.
    Drawn on a 48-unit grid and snapped to whole pixels at `size`."""
    ox, oy = origin

    def snap(rect):
        return Rect(*[o + round(v * size / 48) for v, o in zip(rect, (ox, oy, ox, oy))])

    body_rect = snap((1, 10, 33, 38))
    plug_rect = snap((33, 15, 47, 33))
    radius = max(1, round(RADIUS * size / 48))
    square_left = (False, True, True, False)  # the plug goes into the body
    rounded(canvas, plug_rect, connector, radius=max(1, radius // 2), corners=square_left)
    if size >= 24:
        for hole in ((37, 19, 42, 22), (37, 26, 42, 29)):
            fill_rect(canvas, snap(hole), shade)
    else:
        fill_rect(canvas, Rect(plug_rect.left + 1, (plug_rect.top + plug_rect.bottom) // 2,
                               plug_rect.right - 1, (plug_rect.top + plug_rect.bottom) // 2 + 1),
                  shade)
    rounded(canvas, body_rect, body, radius=radius)
    if size >= 32:  # the link light
        rounded(canvas, snap((7, 21, 13, 27)), WHITE, radius=1)


def tick_mark(canvas, origin, colour):
    ox, oy = origin
    box = Rect(ox, oy, ox + 16, oy + 16)
    line(canvas, box, colour, [(ox + 4.0, oy + 8.5), (ox + 7.0, oy + 11.5), (ox + 12.0, oy + 5.0)])


def disc(canvas, rect, colour):
    shape(canvas, rect, colour, lambda d, p: d.ellipse(_box(p, rect), fill=255))


def ring(canvas, rect, colour):
    inner = Rect(*rect).inset(STROKE, STROKE)

    def draw(d, p):
        d.ellipse(_box(p, rect), fill=255)
        d.ellipse(_box(p, inner), fill=0)

    shape(canvas, rect, colour, draw)


def exclamation(canvas, centre_x, top, height, colour):
    """A bar and a dot, STROKE wide."""
    half = STROKE / 2
    rounded(canvas, Rect(int(centre_x - half), top, int(centre_x + half), top + height - 4),
            colour, radius=1)
    rounded(canvas, Rect(int(centre_x - half), top + height - STROKE, int(centre_x + half),
                         top + height), colour, radius=1)


def keyboard_symbol(canvas, origin, colour, keys):
    ox, oy = origin
    rounded(canvas, Rect(ox, oy, ox + 14, oy + 9), colour, radius=2)
    for row, y in enumerate((oy + 2, oy + 4)):
        for x in range(ox + 2 + row, ox + 12, 2):
            fill_rect(canvas, Rect(x, y, x + 1, y + 1), keys)
    fill_rect(canvas, Rect(ox + 4, oy + 6, ox + 10, oy + 7), keys)


def mouse_symbol(canvas, origin, colour, seam):
    ox, oy = origin
    rounded(canvas, Rect(ox, oy, ox + 10, oy + 14), colour, radius=5)
    fill_rect(canvas, Rect(ox + 5, oy + 1, ox + 6, oy + 6), seam)
    fill_rect(canvas, Rect(ox + 1, oy + 5, ox + 9, oy + 6), seam)


def warning_triangle(canvas, rect):
    left, top, right, bottom = rect
    cx = (left + right) / 2
    shape(canvas, rect, WARNING_RED, lambda d, p: d.polygon(
        [p(cx, top + 1), p(right - 1, bottom - 2), p(left + 1, bottom - 2)], fill=255))
    exclamation(canvas, cx, top + 12, 17, WHITE)


def success_ring(canvas, rect):
    ring(canvas, rect, ACCENT)
    left, top, right, bottom = rect
    w = right - left
    line(canvas, rect, ACCENT, [(left + w * 0.29, top + w * 0.52), (left + w * 0.44, top + w * 0.66),
                                (left + w * 0.72, top + w * 0.36)])


# ---------------------------------------------------------------------------------------------
# Parts of the window


# The raised face at rest: the green frame's width around the light face, and the depth of the base
# below the frame. Both stay outside the caption's band, which must read on the light face alone.
REST_FRAME, REST_DEPTH = 2, 2


def button_face(size, state):
    """An action button: raised and light at rest, on an accent-green frame, so its slate caption
    reads and the button looks ready; slate-blue under the mouse for the white caption, dark and
    flat with a green edge when pressed for the green caption."""
    width, height = size
    face = Image.new("RGBA", size, (0, 0, 0, 0))
    whole = Rect(0, 0, width, height)
    if state == "normal":
        rounded(face, whole, FACE_REST_BASE)
        frame = Rect(0, 0, width, height - REST_DEPTH)
        rounded(face, frame, ACCENT)
        top = frame.inset(REST_FRAME, REST_FRAME)
        rounded(face, top, gradient((top.width, top.height), FACE_REST_TOP, FACE_REST_BOTTOM),
                radius=RADIUS - REST_FRAME)
        # The face's own lower edge, a shade darker: it curves away from the light.
        fill_rect(face, Rect(top.left + RADIUS, top.bottom - 1, top.right - RADIUS, top.bottom),
                  FACE_REST_SHADE)
    elif state == "hover":
        rounded(face, whole, gradient(size, FACE_HOVER_TOP, FACE_HOVER_BOTTOM))
        rounded_edge(face, whole, FACE_HOVER_EDGE)
    else:
        rounded(face, whole, FACE_PRESSED)
        rounded_edge(face, whole.inset(1, 1), ACCENT + (90,), radius=RADIUS - 1)
        rounded_edge(face, whole, ACCENT)
    return face


def paste_state(canvas, rect, patch):
    """State-dependent drawing is made on a patch of the button's size, so it cannot leak."""
    assert patch.size == (rect.width, rect.height)
    canvas.alpha_composite(patch, (rect.left, rect.top))


def patch_on(canvas, rect):
    """A copy of what lies under `rect`, to draw a state on."""
    return canvas.crop(tuple(rect))


def draw_tab_strip(canvas, top, states):
    """The five tabs; states[i] is normal, hover or pressed (the page shown)."""
    width = L.PAGE_PICTURE_SIZE[0]
    strip = Rect(0, top, width, top + L.STRIP_HEIGHT)
    canvas.alpha_composite(gradient((width, L.STRIP_HEIGHT), STRIP_TOP, STRIP_BOTTOM), (0, top))
    fill_rect(canvas, Rect(0, strip.bottom - 1, width, strip.bottom), STRIP_RULE)
    label = font(LABEL_SIZE)
    for index, (tab, state) in enumerate(zip(L.TAB_STRIP_BUTTONS, states)):
        rect = tab.moved(0, top)
        patch = patch_on(canvas, rect)
        w, h = rect.width, rect.height
        card = Rect(2, 4, w - 2, h)
        if state == "normal":
            if index < len(L.TAB_STRIP_BUTTONS) - 1:
                fill_rect(patch, Rect(w - 1, 10, w, h - 9), TAB_SEPARATOR)
            colour = TAB_LABEL
        elif state == "hover":
            rounded(patch, card, TAB_HOVER, corners=(True, True, False, False))
            colour = WHITE
        else:
            rounded(patch, card, BODY_TOP, corners=(True, True, False, False))
            fill_rect(patch, Rect(card.left + RADIUS, card.top, card.right - RADIUS, card.top + 2),
                      ACCENT)
            colour = WHITE
        text_in(patch, Rect(0, 4, w, h), L.TAB_LABELS[index], label, colour)
        canvas.paste(patch, tuple(rect))


def draw_body_background(canvas, top):
    canvas.alpha_composite(gradient(L.BODY_SIZE, BODY_TOP, BODY_BOTTOM), (0, top))


def draw_footer(canvas, top):
    fill_rect(canvas, Rect(12, top + 200, 474, top + 201), BODY_RULE)


def draw_action_button(canvas, top, button, state):
    rect = button.moved(0, top)
    patch = patch_on(canvas, rect)
    patch.alpha_composite(button_face(patch.size, state))
    paste_state(canvas, rect, patch)


def draw_outer_frame(canvas, rows_from, rows_to, top_edge):
    """The window's 1-pixel frame: its sides over the given rows, the bottom edge on the last
    row, the top edge only where the window begins."""
    width = canvas.size[0]
    fill_rect(canvas, Rect(0, rows_from, 1, rows_to), WINDOW_FRAME)
    fill_rect(canvas, Rect(width - 1, rows_from, width, rows_to), WINDOW_FRAME)
    fill_rect(canvas, Rect(0, rows_to - 1, width, rows_to), WINDOW_FRAME)
    if top_edge:
        fill_rect(canvas, Rect(0, rows_from, width, rows_from + 1), WINDOW_FRAME)


def draw_window(state):
    """Main window: header with logo, series label and close button; tab row; empty page area."""
    canvas = Image.new("RGBA", L.WINDOW_SIZE, (0, 0, 0, 255))
    width = L.WINDOW_SIZE[0]
    canvas.alpha_composite(gradient((width, L.TAB_ROW_TOP), HEADER_TOP, HEADER_BOTTOM), (0, 0))
    fill_rect(canvas, Rect(0, L.TAB_ROW_TOP - 1, width, L.TAB_ROW_TOP), HEADER_RULE)

    receiver_mark(canvas, (12, 8), 24, ACCENT, METAL, METAL_SHADE)
    title = font(TITLE_SIZE, bold=True)
    title_band = Rect(44, 4, 300, 36)
    text_in(canvas, title_band, "QuelmPair", title, INK, align="left")
    subtitle = font(SMALL_SIZE)
    text_in(canvas, Rect(title_band.left + text_width("QuelmPair", title) + 12, 5, 428, 36),
            "2.4G 接收器写码 · 对码", subtitle, HEADER_SUBTITLE, align="left")

    # Series label: inert; once a page is shown it always shows its pressed look.
    series = L.SERIES_BUTTON
    patch = patch_on(canvas, series)
    whole = Rect(0, 0, series.width, series.height)
    fill, edge, ink = {"normal": (SERIES_REST, SERIES_REST_EDGE, INK),
                       "hover": (SERIES_HOVER, SERIES_REST_EDGE, INK),
                       "pressed": (LIST_BACKGROUND, LIST_BACKGROUND, WHITE)}[state]
    rounded(patch, whole, fill)
    rounded_edge(patch, whole, edge)
    text_in(patch, whole, L.SERIES_LABEL, font(LABEL_SIZE), ink)
    paste_state(canvas, series, patch)

    close = L.CLOSE_BUTTON
    patch = patch_on(canvas, close)
    glyph = {"normal": GLYPH_GREY, "hover": WHITE, "pressed": ACCENT}[state]
    if state != "normal":
        fill_rect(patch, Rect(0, 0, close.width, close.height),
                  CLOSE_HOVER if state == "hover" else CLOSE_PRESSED)
    cross(patch, (close.width / 2, close.height / 2), 5, glyph)
    paste_state(canvas, close, patch)

    draw_tab_strip(canvas, L.TAB_ROW_TOP, ["normal"] * len(L.TAB_BUTTONS))
    draw_body_background(canvas, L.PAGE_AREA.top)
    draw_outer_frame(canvas, 0, L.WINDOW_SIZE[1], top_edge=True)
    return canvas


def draw_write_page(state):
    canvas = Image.new("RGBA", L.PAGE_PICTURE_SIZE, (0, 0, 0, 255))
    draw_tab_strip(canvas, 0, [state] * len(L.TAB_BUTTONS))
    top = L.STRIP_HEIGHT
    draw_body_background(canvas, top)

    listing = L.MODEL_LIST.moved(0, top)
    prompt = font(LABEL_SIZE)
    text_in(canvas, Rect(listing.left - 4, top + 2, listing.right, listing.top - 4), L.WRITE_PROMPT,
            prompt, BODY_TEXT, align="left")
    panel = Rect(listing.left - 4, listing.top - 4, listing.right + 4, listing.bottom + 4)
    rounded(canvas, panel, LIST_BACKGROUND)
    rounded_edge(canvas, panel, PANEL_EDGE)
    fill_rect(canvas, listing, LIST_BACKGROUND)
    if state == "pressed":
        tick = draw_tick()
        for row_top in range(L.MODEL_LIST.top, L.MODEL_LIST.bottom - L.TICK_SIZE[1] + 1,
                             L.LIST_ITEM_HEIGHT):
            canvas.alpha_composite(tick, (L.LIST_TICKS.left, row_top + top))
    text_in(canvas, Rect(panel.left, panel.bottom + 4, panel.right, top + 196), L.WRITE_HINT,
            font(SMALL_SIZE), BODY_HINT)

    draw_footer(canvas, top)
    draw_action_button(canvas, top, L.WRITE_BUTTON, state)
    draw_outer_frame(canvas, 0, L.PAGE_PICTURE_SIZE[1], top_edge=False)
    return canvas


def draw_pairing_page(state):
    canvas = Image.new("RGBA", L.PAGE_PICTURE_SIZE, (0, 0, 0, 255))
    draw_tab_strip(canvas, 0, ["normal"] * len(L.TAB_BUTTONS))
    top = L.STRIP_HEIGHT
    draw_body_background(canvas, top)
    # The instruction lines are drawn at run time in white; they get a quiet card of the list
    # colour with room to spare around the first and the last.
    lines = L.INSTRUCTION_LINES
    card = Rect(lines[0].left - 14, lines[0].top - 10, L.PAGE_PICTURE_SIZE[0] - 24,
                lines[-1].bottom + 12).moved(0, top)
    rounded(canvas, card, LIST_BACKGROUND)
    rounded_edge(canvas, card, PANEL_EDGE)
    draw_footer(canvas, top)
    draw_action_button(canvas, top, L.PAIR_BUTTON, state)
    draw_outer_frame(canvas, 0, L.PAGE_PICTURE_SIZE[1], top_edge=False)
    return canvas


def dimmed(picture):
    """A disabled page: the normal one, faded toward grey and darker, so it still looks like
    itself."""
    faded = ImageEnhance.Color(picture.convert("RGB")).enhance(0.35)
    return ImageEnhance.Brightness(faded).enhance(0.6).convert("RGBA")


def draw_tick():
    canvas = Image.new("RGBA", L.TICK_SIZE, (0, 0, 0, 0))
    disc(canvas, Rect(1, 1, 15, 15), ACCENT)
    tick_mark(canvas, (0, 0), WHITE)
    return canvas


def draw_status(kind):
    canvas = Image.new("RGBA", L.STATUS_SIZE, (0, 0, 0, 0))
    width, height = L.STATUS_SIZE
    whole = Rect(0, 0, width, height)
    signal = WARNING_RED if kind == "missing" else ACCENT
    rounded(canvas, whole, CHIP_FILL)
    rounded_edge(canvas, whole, signal + (150,))
    symbol = Rect(6, 6, 29, 29)
    disc(canvas, symbol, signal)
    if kind == "receiver":
        receiver_mark(canvas, (symbol.left + 3, symbol.top + 3), 17, WHITE, WHITE, signal)
    elif kind == "keyboard":
        keyboard_symbol(canvas, (symbol.left + 5, symbol.top + 7), WHITE, signal)
    elif kind == "mouse":
        mouse_symbol(canvas, (symbol.left + 7, symbol.top + 5), WHITE, signal)
    else:
        exclamation(canvas, (symbol.left + symbol.right) / 2, symbol.top + 5, 13, WHITE)
    label = L.STATUS_MISSING_TEXT if kind == "missing" else L.STATUS_READY_TEXT
    chip_text(canvas, Rect(symbol.right + 6, 0, width - 4, height), label, font(SMALL_SIZE),
              MESSAGE_TEXT)
    return canvas


def chip_text(canvas, rect, value, face, colour):
    """One line whose closing full-width mark is set tight, as the chip is narrow."""
    body, mark = (value[:-1], value[-1]) if value[-1] in _CLOSING else (value, "")
    text_in(canvas, rect, body, face, colour, align="left")
    if mark:
        ink_left = face.getbbox(mark)[0]
        x = rect.left + text_width(body, face) + 1 - ink_left
        text_in(canvas, Rect(x, rect.top, rect.right, rect.bottom), mark, face, colour,
                align="left")


def draw_face(message, icon, state):
    width, height = L.FACE_SIZE
    canvas = Image.new("RGBA", L.FACE_SIZE, (0, 0, 0, 255))
    canvas.alpha_composite(gradient(L.FACE_SIZE, BODY_TOP, BODY_BOTTOM), (0, 0))
    title_band = Rect(0, 0, width, L.FACE_CLOSE_BUTTON.bottom)
    fill_rect(canvas, title_band, STRIP_BOTTOM)
    fill_rect(canvas, Rect(0, title_band.bottom, width, title_band.bottom + 1), STRIP_RULE)
    receiver_mark(canvas, (10, 6), 16, ACCENT, METAL, METAL_SHADE)
    text_in(canvas, Rect(32, 0, 200, title_band.bottom), "QuelmPair", font(LABEL_SIZE, bold=True),
            rgb(0xDDE3EA), align="left")
    area = L.FACE_MESSAGE_AREA
    row = Rect(0, area.bottom, width, height)
    fill_rect(canvas, row, DIALOG_BUTTON_ROW)
    fill_rect(canvas, Rect(0, row.top, width, row.top + 1), BODY_RULE)

    # The message: its icon at the left, its text wrapped beside it, the block centred.
    icon_rect = Rect(area.left + 8, 0, area.left + 44, 0)
    face = font(LABEL_SIZE)
    text_left = icon_rect.right + 12
    lines = wrap(message, face, area.right - 8 - text_left)
    line_height = 20
    block = len(lines) * line_height
    first = area.top + (area.height - block) // 2
    icon_top = area.top + (area.height - 36) // 2
    icon_rect = Rect(icon_rect.left, icon_top, icon_rect.right, icon_top + 36)
    if icon == "ring":
        success_ring(canvas, icon_rect)
    else:
        warning_triangle(canvas, icon_rect)
    for number, value in enumerate(lines):
        text_in(canvas, Rect(text_left, first + number * line_height, area.right,
                             first + (number + 1) * line_height), value, face, MESSAGE_TEXT,
                align="left")

    close = L.FACE_CLOSE_BUTTON
    patch = patch_on(canvas, close)
    glyph = {"normal": DIALOG_LABEL_REST, "hover": ACCENT, "pressed": DIALOG_LABEL_PRESSED}[state]
    if state != "normal":
        fill_rect(patch, Rect(0, 0, close.width, close.height),
                  DIALOG_BUTTON_HOVER if state == "hover" else DIALOG_BUTTON_PRESSED)
    cross(patch, (close.width / 2, close.height / 2), 4.5, glyph)
    paste_state(canvas, close, patch)

    ok = L.FACE_OK_BUTTON
    patch = patch_on(canvas, ok)
    whole = Rect(0, 0, ok.width, ok.height)
    label = {"normal": DIALOG_LABEL_REST, "hover": ACCENT, "pressed": DIALOG_LABEL_PRESSED}[state]
    if state == "hover":
        rounded(patch, whole, DIALOG_BUTTON_HOVER)
    elif state == "pressed":
        rounded(patch, whole, DIALOG_BUTTON_PRESSED)
    rounded_edge(patch, whole, label)
    text_in(patch, whole, L.FACE_OK_LABEL, font(SMALL_SIZE), label)
    paste_state(canvas, ok, patch)

    hairline_rect(canvas, Rect(0, 0, width, height), DIALOG_FRAME)
    return canvas


def draw_icon(size):
    canvas = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    receiver_mark(canvas, (0, 0), size, ACCENT, METAL, METAL_SHADE)
    return canvas


# ---------------------------------------------------------------------------------------------
# Output


def pictures():
    """Every picture by id, as saved."""
    out = {}
    for state, picture_id in (("normal", L.WINDOW_NORMAL), ("hover", L.WINDOW_HOVER),
                              ("pressed", L.WINDOW_PRESSED)):
        out[picture_id] = draw_window(state)
    for state, picture_id in (("normal", L.WRITE_NORMAL), ("hover", L.WRITE_HOVER),
                              ("pressed", L.WRITE_PRESSED)):
        out[picture_id] = draw_write_page(state)
    out[L.WRITE_DISABLED] = dimmed(out[L.WRITE_NORMAL])
    for state, picture_id in (("normal", L.PAIR_NORMAL), ("hover", L.PAIR_HOVER),
                              ("pressed", L.PAIR_PRESSED)):
        out[picture_id] = draw_pairing_page(state)
    out[L.PAIR_DISABLED] = dimmed(out[L.PAIR_NORMAL])
    out[L.TICK] = draw_tick()
    out[L.STATUS_RECEIVER_READY] = draw_status("receiver")
    out[L.STATUS_KEYBOARD_READY] = draw_status("keyboard")
    out[L.STATUS_MOUSE_READY] = draw_status("mouse")
    out[L.STATUS_MISSING] = draw_status("missing")
    for _, ids, icon, message in L.MESSAGE_FACES:
        for state, picture_id in zip(("normal", "hover", "pressed"), ids):
            out[picture_id] = draw_face(message, icon, state)
    for picture_id, picture in out.items():
        size, mode = L.CATALOGUE[picture_id]
        assert picture.size == size, picture_id
        out[picture_id] = picture.convert(mode)
    assert sorted(out) == sorted(L.CATALOGUE)
    return out


def icon_file(images):
    """An .ico of 32-bit DIB entries with their AND masks, which every Windows version and
    windres read."""
    entries, data = [], b""
    offset = 6 + 16 * len(images)
    for image in images:
        size = image.size[0]
        pixels = image.convert("RGBA")
        rows = []
        for y in reversed(range(size)):
            rows.append(b"".join(struct.pack("BBBB", b, g, r, a)
                                 for r, g, b, a in (pixels.getpixel((x, y)) for x in range(size))))
        mask_stride = ((size + 31) // 32) * 4
        mask_rows = []
        for y in reversed(range(size)):
            bits = bytearray(mask_stride)
            for x in range(size):
                if pixels.getpixel((x, y))[3] == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask_rows.append(bytes(bits))
        body = b"".join(rows) + b"".join(mask_rows)
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(body), 0, 0, 0, 0)
        entry = header + body
        entries.append(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(entry),
                                   offset))
        data += entry
        offset += len(entry)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + data


def main(argv):
    if len(argv) > 2:
        sys.exit("usage: generate_skin.py [OUTPUT_FOLDER]")
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out_folder = argv[1] if len(argv) == 2 else os.path.join(root, "skin")
    png_folder = os.path.join(out_folder, "png")
    os.makedirs(png_folder, exist_ok=True)
    for picture_id, picture in sorted(pictures().items()):
        picture.save(os.path.join(png_folder, f"{picture_id}.png"), "PNG", optimize=True)
    with open(os.path.join(out_folder, "QuelmPair.ico"), "wb") as ico:
        ico.write(icon_file([draw_icon(size) for size in L.ICON_SIZES]))


if __name__ == "__main__":
    main(sys.argv)
