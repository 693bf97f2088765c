"""Geometry and catalogue of the skin pictures, shared by the generator and the tests.

Every rectangle is (left, top, right, bottom), right and bottom exclusive, in the coordinates of
the picture it is drawn into. Page bodies are the page pictures without their top STRIP_HEIGHT
rows; PAGE_* rectangles are in body coordinates and `in_page_picture` moves them into the
486 x 296 picture.
"""

from collections import namedtuple


class Rect(namedtuple("Rect", "left top right bottom")):
    @classmethod
    def from_size(cls, x, y, width, height):
        return cls(x, y, x + width, y + height)

    @property
    def width(self):
        return self.right - self.left

    @property
    def height(self):
        return self.bottom - self.top

    def moved(self, dx, dy):
        return Rect(self.left + dx, self.top + dy, self.right + dx, self.bottom + dy)

    def inset(self, dx, dy):
        return Rect(self.left + dx, self.top + dy, self.right - dx, self.bottom - dy)

    def clipped(self, width, height):
        return Rect(max(self.left, 0), max(self.top, 0), min(self.right, width),
                    min(self.bottom, height))

    def intersects(self, other):
        return (self.left < other.right and other.left < self.right and self.top < other.bottom
                and other.top < self.bottom)


# Main window: pictures 129 (pressed), 130 (normal, the window background), 131 (hover).
WINDOW_SIZE = (486, 360)
CLOSE_BUTTON = Rect(433, 0, 485, 28)
SERIES_BUTTON = Rect(11, 38, 110, 63)
INFO_TEXT = Rect.from_size(290, 38, 190, 20)  # str_info, right-aligned, drawn at run time
INFO_POINTS = 8.0  # its size; pixels follow the screen's resolution
TAB_ROW_TOP = 64
TAB_ROW_BOTTOM = 98
TAB_BUTTONS = (  # in the window; each crops the same x range, y 0 to 33, of the tab strip
    Rect(0, 64, 98, 98),
    Rect(98, 64, 195, 98),
    Rect(195, 64, 290, 98),
    Rect(290, 64, 386, 98),
    Rect(386, 64, 475, 98),
)
TAB_LABELS = ("2.4G写码", "T6写码", "鼠标对码", "键盘对码", "帮助")
SERIES_LABEL = "2.4G系列"
PAGE_AREA = Rect(0, 98, 486, 360)

# Page pictures: the tab strip on top, the page body below.
PAGE_PICTURE_SIZE = (486, 296)
STRIP_HEIGHT = 34
BODY_SIZE = (486, 262)
TAB_STRIP_BUTTONS = tuple(Rect(tab.left, 0, tab.right, STRIP_HEIGHT) for tab in TAB_BUTTONS)

# Write pages (body coordinates).
WRITE_BUTTON = Rect(320, 209, 453, 239)
WRITE_CAPTION_RECT = Rect(0, 2, 133, 30)  # in the button; the caption is centred in it
MODEL_LIST = Rect(74, 25, 409, 161)
LIST_ITEM_HEIGHT = 17
LIST_FONT_HEIGHT = 14  # cell height of the rows' font
LIST_TEXT_AT = (5, 2)  # where a row's text starts, from the row's top-left corner
TICK_SIZE = (16, 16)
TICK_FROM_ROW_RIGHT = 30  # the tick's left edge stands this far left of the row's right edge
LIST_TICKS = Rect(MODEL_LIST.right - TICK_FROM_ROW_RIGHT, MODEL_LIST.top,
                  MODEL_LIST.right - TICK_FROM_ROW_RIGHT + TICK_SIZE[0], MODEL_LIST.bottom)
WRITE_PROMPT = "请选择需要写码的型号"
WRITE_HINT = "写码过程中请勿移动鼠标，请勿拔插接收器"

# Pairing pages (body coordinates).
PAIR_BUTTON = Rect(321, 209, 449, 238)
PAIR_CAPTION_OFFSET = (0, 2)
INSTRUCTION_LINES = (  # drawn at run time in white, left-aligned
    Rect.from_size(50, 26, 400, 20),
    Rect.from_size(50, 56, 400, 20),
    Rect.from_size(50, 76, 400, 20),
    Rect.from_size(50, 96, 500, 20),
    Rect.from_size(50, 116, 400, 20),
    Rect.from_size(50, 136, 400, 20),
    Rect.from_size(56, 156, 400, 20),
)
INSTRUCTION_POINTS = 8.0  # the lines' size

# Status pictures, drawn whole at this point of every page body.
STATUS_POSITION = (12, 207)
STATUS_SIZE = (119, 35)
STATUS_READY_TEXT = "设备已就绪！"
STATUS_MISSING_TEXT = "未检测到设备！"

# Message dialog faces.
FACE_SIZE = (280, 145)
FACE_CLOSE_BUTTON = Rect(245, 0, 279, 28)
FACE_OK_BUTTON = Rect(208, 112, 252, 132)
FACE_OK_LABEL = "确定"

# Runtime caption font of the image buttons: cell height 12.
CAPTION_FONT_HEIGHT = 12


def in_page_picture(body_rect):
    return body_rect.moved(0, STRIP_HEIGHT)


# Picture ids.
WINDOW_PRESSED, WINDOW_NORMAL, WINDOW_HOVER = 129, 130, 131
WRITE_DISABLED, WRITE_PRESSED, WRITE_NORMAL, WRITE_HOVER = 133, 134, 135, 136
PAIR_DISABLED, PAIR_PRESSED, PAIR_NORMAL, PAIR_HOVER = 143, 144, 145, 146
TICK = 147
STATUS_RECEIVER_READY, STATUS_KEYBOARD_READY, STATUS_MOUSE_READY, STATUS_MISSING = 148, 149, 150, 151

# name, (face, hover, pressed), kind of icon, message as the pictures show it
MESSAGE_FACES = (
    ("success", (155, 154, 153), "ring", "提示:写码成功，请重新拔插接收器，然后返回对码页开始对码!"),
    ("several_receivers", (158, 157, 156), "triangle",
     "检测到有多个2.4G接收器，请拔出其它接收器，只保留要写码的接收器!"),
    ("receiver_not_supported", (161, 160, 159), "triangle", "接收器不支持T6写码!"),
    ("choose_model", (164, 163, 162), "triangle", "请选择需要写码的型号,返回重试!"),
    ("model_not_supported", (167, 166, 165), "triangle", "接收器不支持该型号写码!"),
    ("write_error", (169, 168, 170), "triangle", "写码出错,建议重新写码!"),
)

# One state picture set: the surface's size, its pictures by state, and the rectangles in which
# its pictures may differ (the buttons, and on the pressed write page the list ticks).
StateSet = namedtuple("StateSet", "name size normal hover pressed disabled buttons pressed_extra")

STATE_SETS = (
    StateSet("window", WINDOW_SIZE, WINDOW_NORMAL, WINDOW_HOVER, WINDOW_PRESSED, None,
             (CLOSE_BUTTON, SERIES_BUTTON), ()),
    StateSet("write page", PAGE_PICTURE_SIZE, WRITE_NORMAL, WRITE_HOVER, WRITE_PRESSED,
             WRITE_DISABLED, TAB_STRIP_BUTTONS + (in_page_picture(WRITE_BUTTON),),
             (in_page_picture(LIST_TICKS),)),
    StateSet("pairing page", PAGE_PICTURE_SIZE, PAIR_NORMAL, PAIR_HOVER, PAIR_PRESSED,
             PAIR_DISABLED, (in_page_picture(PAIR_BUTTON),), ()),
) + tuple(
    StateSet("message " + name, FACE_SIZE, ids[0], ids[1], ids[2], None,
             (FACE_CLOSE_BUTTON, FACE_OK_BUTTON), ())
    for name, ids, _, _ in MESSAGE_FACES)

# Every picture the generator writes: id -> (size, PNG mode). 138 to 141, an alternative page
# skin nothing uses, are not made.
CATALOGUE = {}
for _id in (WINDOW_PRESSED, WINDOW_NORMAL, WINDOW_HOVER):
    CATALOGUE[_id] = (WINDOW_SIZE, "RGB")
for _id in (WRITE_DISABLED, WRITE_PRESSED, WRITE_NORMAL, WRITE_HOVER, PAIR_DISABLED, PAIR_PRESSED,
            PAIR_NORMAL, PAIR_HOVER):
    CATALOGUE[_id] = (PAGE_PICTURE_SIZE, "RGB")
CATALOGUE[TICK] = (TICK_SIZE, "RGBA")
for _id in (STATUS_RECEIVER_READY, STATUS_KEYBOARD_READY, STATUS_MOUSE_READY, STATUS_MISSING):
    CATALOGUE[_id] = (STATUS_SIZE, "RGBA")
for _, _ids, _, _ in MESSAGE_FACES:
    for _id in _ids:
        CATALOGUE[_id] = (FACE_SIZE, "RGB")
del _id, _ids

ICON_SIZES = (16, 32, 48)

# Where the message text and its icon stand on a face: everything else is the shared frame.
FACE_MESSAGE_AREA = Rect(12, 32, 268, 104)
