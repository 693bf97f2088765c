#!/usr/bin/python3
"""The two code-writing pages of the real QuelmPair.exe, driven from outside under Wine on a display of its own.

An operator's way through each page: clicks on the list's rows and on the write button, message boxes found
by their captions and answered with keys, the face that ends the action compared with its picture. What the
receiver was sent is read from the simulated driver (`simctl log`) and compared with what `quelmtool block`
writes for the same model, serial and date; the counter is read from the model file while the program runs.

Cases that need the same receivers share one program start; a case that fails ends that program, so the
next case starts from a fresh one.
"""
import argparse
import contextlib
import csv
import datetime
import io
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from quelm_gui import Display, Failure, Screen, Skin, Wine, differing_pixels, run_cases, run_report, wait_for  # noqa: F401
from test_window import CLOSE_RECT, PAGE_TOP, TAB_RECTS, WRITE_BUTTON, Harness, Window, centre, check
import skin_layout as L  # on the path through quelm_gui

# Rows in list order; the single write page opens with the last selected.
MODELS = [
    ("Q310", "0310", "A1", "ABCDE"),
    ("Q520", "0520", "A9", ""),
    ("C2600", "2600", "A1", ""),
    ("LongName10", "0777", "A1", ""),  # 10 bytes: listed, found by no lookup
    ("Keys", "0800", "A2", "Keys"),
]
ROW = {name: index for index, (name, *_) in enumerate(MODELS)}
LIST_RECT = L.MODEL_LIST.moved(0, PAGE_TOP)
ROW_HEIGHT = L.LIST_ITEM_HEIGHT
SELECTED_BACK = (0x3B, 0x66, 0x45)
BUTTON = centre(WRITE_BUTTON)
FACE_SIZE = L.FACE_SIZE
# Faces by their picture ids: face, hover, pressed.
SUCCEEDED, SEVERAL, RECEIVER_UNSUPPORTED, CHOOSE_MODEL, MODEL_UNSUPPORTED, WRITE_FAILED = 155, 158, 161, 164, 167, 169
RECEIVER_05C2 = ("1BCF", "05C2")
RECEIVER_05D8 = ("04FC", "05D8")
RECEIVER_0538 = ("04FC", "0538")
ALL_RECEIVERS = (RECEIVER_05C2, RECEIVER_05D8, RECEIVER_0538, ("1BCF", "0501"))
START_COUNTER = 1024


def model_text(counter=START_COUNTER):
    rows = "".join(
        f'  <Device name="{name}" id="{ident}" string="{string}" workmode="0x00{mode}" newvid="0x1BCF" '
        f'newpid="0x{ident}" oldvid="0x04FC" oldpid="0x05{ident[:2]}" cus1="0x0001" cus2="0x0000" cus3="0x0000" '
        f'cus4="0x0000"/>\n' for name, ident, mode, string in MODELS)
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<QuelmPair>\n{rows}  <RFID>{counter}</RFID>\n</QuelmPair>\n'


def records(folder, name="QuelmPair-log.csv"):
    """The production record's rows after its header (or its side file's); the file must start with UTF-8's
    byte-order mark."""
    data = folder.read(name)
    if data is None:
        return []
    check(data.startswith(b"\xef\xbb\xbf"), f"{name} has no UTF-8 byte-order mark")
    rows = list(csv.reader(io.StringIO(data[3:].decode("utf-8"), newline="")))
    check(rows and rows[0][:3] == ["time", "computer", "page"], f"the record's header is {rows[:1]}")
    return rows[1:]


def check_record(folder, count, page, names, ids, serial, receiver, result, register=""):
    """The record holds count rows, the last for this attempt."""
    rows = records(folder)
    check(len(rows) == count, f"the production record holds {len(rows)} attempts, not {count}")
    row = rows[-1]
    wanted = [page, names, ids, str(serial), datetime.date.today().isoformat(), "new", receiver, result, register]
    check(row[2:] == wanted, f"the record's line is {row}, not ... {wanted}")
    check(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", row[0]) and row[1], f"time and computer: {row[:2]}")


def file_counter(folder):
    found = re.search(rb"<RFID>(\d+)</RFID>", folder.read("QuelmPair.xml") or b"")
    return int(found.group(1)) if found else None


class Writer:
    """One program start with some receivers plugged in, reused by the cases that need the same ones."""

    def __init__(self, h, quelmtool):
        self.h, self.quelmtool = h, quelmtool
        self.window = self.folder = self.receivers = None
        self.page = None

    def stop(self):
        if self.window and self.window.process.poll() is None:
            self.window.process.kill()
            self.window.process.wait()
        self.window = None
        if self.folder:
            self.folder.remove()
            self.folder = None

    def open(self, receivers, page, folder=None):
        """The program with these receivers and page shown, and the driver's log empty."""
        h = self.h
        fresh = folder is not None or self.window is None or self.receivers != receivers or \
            self.window.process.poll() is not None or self.others()
        if fresh:
            self.stop()
            for receiver in ALL_RECEIVERS:
                h.simctl("unplug", *receiver)
            for receiver in receivers:
                h.simctl("plug", *receiver)
            self.receivers = receivers
            if folder is None:
                folder = h.folder(model=False)
                folder.put("QuelmPair.xml", model_text())
            self.folder = folder
            self.window = h.main_window(h.start(folder))
        h.simctl("reset")
        self.page = page
        self.window.click(centre(TAB_RECTS[page]))
        self.window.rest_mouse()
        self.window.wait_showing(page, receiver=bool(receivers))
        return self.window

    def others(self):
        """Windows of the program besides its main window: a case that failed left one open."""
        return [w for w in self.h.screen.windows(pid=self.window.process.pid) if w != self.window.window]

    # The operator's actions.

    def row_at(self, index):
        return LIST_RECT[0] + 3, LIST_RECT[1] + ROW_HEIGHT * index + ROW_HEIGHT // 2

    def selected_rows(self):
        image = self.window.capture()
        return {index for index in range(len(MODELS))
                if all(abs(a - b) <= 3 for a, b in zip(image.getpixel(self.row_at(index)), SELECTED_BACK))}

    def select(self, names):
        """Exactly these rows selected: a click selects a row of the single write page, and toggles one of the
        multi write page."""
        wanted = {ROW[name] for name in names}
        toggled = wanted if self.page == 0 else wanted ^ self.selected_rows()
        for index in sorted(toggled):
            self.window.click((LIST_RECT[0] + 60, self.row_at(index)[1]))
        self.window.rest_mouse()
        wait_for(f"rows {sorted(wanted)} selected", lambda: self.selected_rows() == wanted, timeout=20)

    def press(self):
        self.window.click(BUTTON)
        self.h.screen.xdotool("mousemove", "--sync", 2, 2)  # off every button of the faces

    def double_click(self):
        self.window.double_click(BUTTON)
        self.h.screen.xdotool("mousemove", "--sync", 2, 2)

    def box(self, caption):
        return wait_for(f"the message box {caption!r}",
                        lambda: self.h.screen.windows(pid=self.window.process.pid, name=caption))[0]

    def answer(self, caption, key="Return"):
        box = self.box(caption)
        self.h.screen.keys(box, key)
        wait_for(f"the message box {caption!r} to close",
                 lambda: box not in self.h.screen.windows(pid=self.window.process.pid, name=caption))

    def face_window(self):
        """The face on the screen, or None."""
        return self.h.screen.window_sized(FACE_SIZE, pid=self.window.process.pid)

    def face(self, number):
        """Waits for the face and checks its picture."""
        screen = self.h.screen
        face = wait_for(f"face {number}", self.face_window)
        x, y = screen.geometry(face)[:2]
        expected = self.h.skin.crop(number, 0, 0, *FACE_SIZE)
        last = []

        def looks():
            last[:] = [differing_pixels(screen.shot().crop((x, y, x + FACE_SIZE[0], y + FACE_SIZE[1])), expected)]
            return last[0] == 0
        try:
            wait_for(f"face {number} to show its picture", looks, timeout=20)
        except Failure:
            raise Failure(f"the face shown is not picture {number}: {last[0]} pixels differ") from None
        return face

    def close_face(self, face):
        self.h.screen.keys(face, "Return")
        wait_for("the face to close", lambda: face not in self.h.screen.windows(pid=self.window.process.pid))

    def no_face(self, page):
        """The action has ended without a face: a face would keep the main window from taking a tab click."""
        other = 1 - page
        self.window.click(centre(TAB_RECTS[other]))
        self.window.rest_mouse()
        self.window.wait_showing(other, receiver=bool(self.receivers), what="a tab click after the action")
        check(not self.others(), "a window is still open after the action")

    # What the receiver was sent.

    def driver_log(self):
        done = self.h.wine.run(self.h.options.simctl, "log")
        if done.returncode != 0:
            raise Failure(run_report(done, self.h.wine.prefix))
        return [line for line in done.stdout.splitlines() if line.strip()]

    def block_lines(self, args, serial):
        # Beside, not in, the program's folder, which may be on a full disk.
        with tempfile.TemporaryDirectory(prefix="quelm-block-") as folder:
            model = os.path.join(folder, "models.xml")
            with open(model, "w", encoding="utf-8") as out:
                out.write(model_text())
            today = datetime.date.today().isoformat()
            done = self.h.wine.run(self.quelmtool, "block", "Z:" + model.replace("/", "\\"), *args,
                                   "--serial", str(serial), "--date", today)
        if done.returncode != 0:
            raise Failure(run_report(done, self.h.wine.prefix))
        return [line for line in done.stdout.splitlines() if line.startswith(("send:", "recv:"))]

    def check_block(self, args, serial):
        log = self.driver_log()
        check(log[:2] == ["send: COUNT 00", "recv: COUNT 01"], f"the write began with {log[:2]}, not the count")
        expected = self.block_lines(args, serial)
        check(log[2:] == expected, f"the driver saw {len(log) - 2} lines, quelmtool block {len(expected)}; first "
              f"difference: {next(((a, b) for a, b in zip(log[2:], expected) if a != b), None)}")


# The cases. Each names the receivers it needs and the page it works on.

def single_write(w):
    window = w.open([RECEIVER_05C2], 0)
    before = file_counter(w.folder)
    w.select(["Q310"])
    attempts = len(records(w.folder))
    w.press()
    w.answer("提示")
    face = w.face(SUCCEEDED)
    # The counter reached the file before the face, while the program runs.
    check(file_counter(w.folder) == before + 2, f"the file holds {file_counter(w.folder)}, not {before + 2}")
    check_record(w.folder, attempts + 1, "2.4G", "Q310", "0x0310", before, "1BCF:05C2", "done")
    w.close_face(face)
    w.check_block(["--id", "0310", "--pair", "new"], before)
    check(window.process.poll() is None, "the program ended")


def single_opens_with_last_model(w):
    folder = w.h.folder(model=False)
    folder.put("QuelmPair.xml", model_text())
    w.open([RECEIVER_05C2], 0, folder=folder)  # a fresh start
    check(w.selected_rows() == {len(MODELS) - 1}, f"rows {w.selected_rows()} selected at the start")


def group_write(w):
    w.open([RECEIVER_05C2], 1)
    before = file_counter(w.folder)
    w.select(["Q310", "Q520"])
    attempts = len(records(w.folder))
    w.press()
    w.answer("提示")
    face = w.face(SUCCEEDED)
    check(file_counter(w.folder) == before + 2, f"the file holds {file_counter(w.folder)}, not {before + 2}")
    check_record(w.folder, attempts + 1, "T6", "Q310 + Q520", "0x0310 + 0x0520", before, "1BCF:05C2", "done")
    w.close_face(face)
    w.check_block(["--group", "0310,0520"], before)
    check(w.selected_rows() == {ROW["Q310"], ROW["Q520"]}, "the selection did not stay after the write")


def double_click_writes_once(page):
    """The second click of a double-click is a press that comes while the first one's write runs: refused, so
    one question, one block, one counter step and one line in the record."""
    def case(w):
        w.open([RECEIVER_05C2], page)
        before = file_counter(w.folder)
        names = ["Q310"] if page == 0 else ["Q310", "Q520"]
        w.select(names)
        attempts = len(records(w.folder))
        w.double_click()
        w.answer("提示")
        w.close_face(w.face(SUCCEEDED))
        # A second write would ask again, and its question would keep the window from taking a tab click.
        w.no_face(page)
        check(file_counter(w.folder) == before + 2, f"the file holds {file_counter(w.folder)}, not {before + 2}")
        check(len(records(w.folder)) == attempts + 1, f"{len(records(w.folder)) - attempts} attempts recorded")
        w.check_block(["--id", "0310", "--pair", "new"] if page == 0 else ["--group", "0310,0520"], before)
    return case


def no_receiver(page):
    def case(w):
        w.open([], page)
        before = file_counter(w.folder)
        if page == 1:
            w.select(["Q310"])
        w.press()
        w.close_face(w.face(WRITE_FAILED))
        check(w.driver_log() == [], "the driver was asked something without a receiver")
        check(file_counter(w.folder) == before, "the counter moved")
    return case


def driver_missing(page):
    def case(w):
        w.open([RECEIVER_05C2], page)
        before = file_counter(w.folder)
        if page == 1:
            w.select(["Q310"])
        stopped = w.h.wine.run("sc", "stop", "qm24msdrv")
        try:
            wait_for("the driver to stop", lambda: "STOPPED" in w.h.wine.run("sc", "query", "qm24msdrv").stdout)
            w.press()
            w.close_face(w.face(WRITE_FAILED))
        finally:
            w.h.wine.run("sc", "start", "qm24msdrv")
            wait_for("the driver to run again", lambda: "RUNNING" in w.h.wine.run("sc", "query", "qm24msdrv").stdout)
        check(stopped.returncode == 0, f"sc stop: {stopped.stdout}")
        check(file_counter(w.folder) == before, "the counter moved")
    return case


def several_receivers(page):
    def case(w):
        w.open([RECEIVER_05C2], page)
        w.h.simctl("count", "2")
        if page == 1:
            w.select(["Q310"])
        w.press()
        w.close_face(w.face(SEVERAL))
        check(w.driver_log() == ["send: COUNT 00", "recv: COUNT 02"], f"the driver saw {w.driver_log()}")
    return case


def group_nothing_selected(w):
    w.open([RECEIVER_05C2], 1)
    w.select([])
    w.press()
    w.close_face(w.face(CHOOSE_MODEL))
    check(w.driver_log() == ["send: COUNT 00", "recv: COUNT 01"], f"the driver saw {w.driver_log()}")


def single_work_mode_not_allowed(w):
    w.open([RECEIVER_05D8], 0)
    w.select(["Q310"])  # A1: not for a 05D8 receiver
    w.press()
    w.close_face(w.face(MODEL_UNSUPPORTED))
    check(w.driver_log() == ["send: COUNT 00", "recv: COUNT 01"], f"the driver saw {w.driver_log()}")


def group_04fc_receiver(w):
    w.open([RECEIVER_0538], 1)
    w.select(["Q310", "Q520"])
    w.press()
    w.close_face(w.face(RECEIVER_UNSUPPORTED))
    check(w.driver_log() == ["send: COUNT 00", "recv: COUNT 01"], f"nothing may be written: {w.driver_log()}")


def answered_no(page):
    def case(w):
        w.open([RECEIVER_05C2], page)
        before = file_counter(w.folder)
        w.select(["Q310"] if page == 0 else ["Q310", "Q520"])
        attempts = len(records(w.folder))
        w.press()
        w.answer("提示", "n")
        w.no_face(page)
        names, ids = ("Q310", "0x0310") if page == 0 else ("Q310 + Q520", "0x0310 + 0x0520")
        check_record(w.folder, attempts + 1, "2.4G" if page == 0 else "T6", names, ids, before, "1BCF:05C2",
                     "declined")
        check(w.driver_log() == ["send: COUNT 00", "recv: COUNT 01"], f"the driver saw {w.driver_log()}")
        check(file_counter(w.folder) == before, "the counter moved")
    return case


def register_never_verifies(page):
    def case(w):
        w.open([RECEIVER_05C2], page)
        before = file_counter(w.folder)
        w.h.simctl("fail", "0x1f", "-1")
        w.select(["Q310"] if page == 0 else ["Q310", "Q520"])
        attempts = len(records(w.folder))
        w.press()
        w.answer("提示")
        box = w.box("警告")
        check(w.h.screen.windows(pid=w.window.process.pid, name="警告") == [box], "more than one Error box")
        w.answer("警告")
        face = w.face(WRITE_FAILED)
        names, ids = ("Q310", "0x0310") if page == 0 else ("Q310 + Q520", "0x0310 + 0x0520")
        check_record(w.folder, attempts + 1, "2.4G" if page == 0 else "T6", names, ids, before, "1BCF:05C2", "failed",
                     "0x1F")
        w.close_face(face)
        check(file_counter(w.folder) == before, "the counter moved after a failed block")
    return case


def name_too_long(page):
    def case(w):
        w.open([RECEIVER_05C2], page)
        w.select(["LongName10"] if page == 0 else ["Q310", "LongName10"])
        w.press()
        w.answer("Warning")  # the lookup of the listed name
        if page == 1:
            w.answer("提示")  # the group's question
        w.answer("Warning")  # the write's own lookup of what stands for no model
        if page == 1:
            w.answer("Warning")  # the group's message with its owner
        w.close_face(w.face(WRITE_FAILED))
        log = w.driver_log()
        check(log == ["send: COUNT 00", "recv: COUNT 01"], f"a model was written for a name not found: {log}")
    return case


def group_holding_2600(w):
    w.open([RECEIVER_05C2], 1)
    before = file_counter(w.folder)
    w.select(["Q310", "C2600"])
    attempts = len(records(w.folder))
    w.press()
    w.answer("提示")  # the question first
    w.answer("提示")  # then the refusal
    w.no_face(1)
    check(w.driver_log() == ["send: COUNT 00", "recv: COUNT 01"], f"the driver saw {w.driver_log()}")
    check(file_counter(w.folder) == before, "the counter moved")
    check_record(w.folder, attempts + 1, "T6", "Q310 + C2600", "0x0310 + 0x2600", before, "1BCF:05C2", "refused")


def group_rows_toggled_off_look_untouched(w):
    """Rows toggled on and off again look as they did before anything was clicked: the list redraws a row for
    its selection and then for its focus, and a row whose text were drawn again without its background would
    come out heavier and darker. So would the focused row when the whole list is painted again.

    Only anti-aliased text shows it: Wine draws the list's font, MS Shell Dlg (its Tahoma), without smoothing at
    this size, so for this case the prefix serves that face with a smoothed one, as ClearType or grey smoothing
    do on a station."""
    with smoothed_list_font(w.h):
        folder = w.h.folder(model=False)
        folder.put("QuelmPair.xml", model_text())
        window = w.open([RECEIVER_05C2], 1, folder=folder)  # a fresh start: no row has been touched
        untouched = window.capture().crop(LIST_RECT)
        try:
            toggle_rows_and_compare(w, window, untouched)
        finally:
            w.stop()  # the next case starts with the prefix's own font


@contextlib.contextmanager
def smoothed_list_font(h):
    key = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes"
    found = re.search(r"MS Shell Dlg\s+REG_SZ\s+(.*)", h.wine.run("reg", "query", key, "/v", "MS Shell Dlg").stdout)
    h.wine.run("reg", "add", key, "/v", "MS Shell Dlg", "/d", "WenQuanYi Micro Hei", "/f")
    try:
        yield
    finally:
        if found:
            h.wine.run("reg", "add", key, "/v", "MS Shell Dlg", "/d", found.group(1).strip(), "/f")
        else:
            h.wine.run("reg", "delete", key, "/v", "MS Shell Dlg", "/f")


def toggle_rows_and_compare(w, window, untouched):
    # Text in the untouched rows at all, and smoothed: more than its ink and the background.
    colours = set(untouched.crop((0, 0, untouched.width, ROW_HEIGHT * len(MODELS))).getdata())
    check(len(colours) > 2, f"the list's text is not smoothed: {len(colours)} colours in its rows")

    def row_pixels(image, index):
        return image.crop((0, ROW_HEIGHT * index, image.width, ROW_HEIGHT * (index + 1)))

    def check_rows(when, rows):
        image = window.capture().crop(LIST_RECT)
        for index in rows:
            now, before = row_pixels(image, index), row_pixels(untouched, index)
            differing = differing_pixels(now, before, tolerance=0)
            darker = sum(1 for a, b in zip(now.getdata(), before.getdata()) if sum(a) < sum(b))
            check(differing == 0, f"row {index} {when}: {differing} pixels differ from its untouched look, "
                  f"{darker} of them darker")

    for name in ("C2600", "LongName10"):
        w.select([name])
        # Past the double-click time (500 ms): a second click on the same spot within it is a double click,
        # which the list keeps to itself instead of toggling the row.
        time.sleep(0.8)
        w.select([])
        check_rows(f"after {name} was toggled on and off", [ROW["C2600"], ROW["LongName10"]])
    # The whole list painted again, the last row toggled holding the focus.
    window.click(centre(TAB_RECTS[0]))
    window.rest_mouse()
    window.wait_showing(0, receiver=True)
    window.click(centre(TAB_RECTS[1]))
    window.rest_mouse()
    window.wait_showing(1, receiver=True)
    check_rows("after the page was shown again", range(len(MODELS)))


def repaint_after_question(w):
    """The window is painted again as soon as the question is answered: its box does not stay over the page
    while the block is written (the protocol's waits keep the thread from painting)."""
    w.open([RECEIVER_05C2], 0)
    w.select(["Q310"])
    w.window.rest_mouse()
    before = w.window.capture()
    # The button shows its writing face meanwhile: it is left out.
    button_place = (WRITE_BUTTON[0], WRITE_BUTTON[1])

    def differing():
        image = w.window.capture()
        image.paste(before.crop(WRITE_BUTTON), button_place)
        return differing_pixels(image, before)
    w.press()
    w.box("提示")
    wait_for("the question over the window", differing, timeout=20)
    w.answer("提示")

    def painted_again():
        if w.face_window():
            raise Failure("the face came before the page was painted again over the question")
        return differing() == 0
    wait_for("the page painted again over the question", painted_again, timeout=20)
    w.close_face(w.face(SUCCEEDED))


def kill_after_write(w):
    w.open([RECEIVER_05C2], 0)
    before = file_counter(w.folder)
    w.select(["Q520"])
    w.press()
    w.answer("提示")
    w.face(SUCCEEDED)
    # A crash with the face still open: no close, no save at the close.
    os.kill(w.window.process.pid, signal.SIGKILL)
    w.window.process.wait()
    folder, w.folder = w.folder, None
    check(file_counter(folder) == before + 2, f"the file holds {file_counter(folder)} after the kill")
    w.open([RECEIVER_05C2], 0, folder=folder)
    w.select(["Q310"])
    w.press()
    w.answer("提示")
    w.close_face(w.face(SUCCEEDED))
    w.check_block(["--id", "0310", "--pair", "new"], before + 2)


def read_only_model_file(w):
    """A serial number is saved before it is written: while the model file cannot be saved every press is
    refused after the question, with a message, before any register and without a face, and recorded; the
    first press after the file is mended writes, with the serial the refused ones would have had."""
    folder = w.h.folder(model=False)
    folder.put("QuelmPair.xml", model_text())
    model_file = os.path.join(folder.path, "QuelmPair.xml")
    os.chmod(model_file, 0o444)
    w.open([RECEIVER_05C2], 0, folder=folder)
    w.select(["Q310"])
    for attempt in (1, 2):
        w.h.simctl("reset")
        w.press()
        w.answer("提示")
        w.answer("QuelmPair")  # refused: why, and what to do
        wait_for("the write button to come up again", lambda: not w.others(), timeout=20)
        check(w.driver_log() == ["send: COUNT 00", "recv: COUNT 01"], f"a refused write reached the receiver: "
              f"{w.driver_log()}")
        check_record(folder, attempt, "2.4G", "Q310", "0x0310", START_COUNTER, "1BCF:05C2", "refused")
    check(folder.read("QuelmPair.xml").decode("utf-8") == model_text(), "the read-only model file changed")

    os.chmod(model_file, 0o644)
    w.h.simctl("reset")
    w.press()
    w.answer("提示")
    w.close_face(w.face(SUCCEEDED))
    w.check_block(["--id", "0310", "--pair", "new"], START_COUNTER)
    check(file_counter(folder) == START_COUNTER + 2, f"the file holds {file_counter(folder)} after the write")
    check_record(folder, 3, "2.4G", "Q310", "0x0310", START_COUNTER, "1BCF:05C2", "done")


def record_kept_across_runs(w):
    """A record that cannot be written keeps its line; the close puts it into the side file, and the next start
    into the record."""
    folder = w.h.folder(model=False)
    folder.put("QuelmPair.xml", model_text())
    blocker = os.path.join(folder.path, "QuelmPair-log.csv")
    os.mkdir(blocker)  # a folder in the record's place: every write of it is refused
    w.open([RECEIVER_05C2], 0, folder=folder)
    before = file_counter(folder)
    w.select(["Q310"])
    w.press()
    w.answer("提示")
    w.answer("QuelmPair")  # the record cannot be written: told, the line kept
    w.close_face(w.face(SUCCEEDED))
    w.window.click(centre(CLOSE_RECT))
    w.window.wait_exit("the program to end at its close button")
    kept = records(folder, "QuelmPair-log.pending.csv")
    check(len(kept) == 1 and kept[0][2:5] == ["2.4G", "Q310", "0x0310"] and kept[0][9] == "done",
          f"the side file holds {kept}")
    os.rmdir(blocker)
    folder, w.folder = w.folder, None
    w.open([RECEIVER_05C2], 0, folder=folder)
    check(not folder.exists("QuelmPair-log.pending.csv"), "the side file is still there after the start")
    check(records(folder) == kept, f"the record holds {records(folder)}, not the kept line {kept}")


def full_disk(w):
    mount = tempfile.mkdtemp(prefix="quelm-full-")
    program_size = os.path.getsize(w.h.options.program)
    # Room for the program, the data files and little more: the first save of the counter does not fit.
    size = (program_size // 4096 + 64) * 4096
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", mount], capture_output=True, text=True)
    if done.returncode != 0:
        os.rmdir(mount)
        print(f"SKIP full_disk: cannot mount a small tmpfs here ({done.stderr.strip()})", flush=True)
        return
    try:
        folder = w.h.folder(model=False)
        shutil.rmtree(folder.path)
        folder.path = os.path.join(mount, "program")
        os.mkdir(folder.path)
        folder.exe = os.path.join(folder.path, "QuelmPair.exe")
        shutil.copy(w.h.options.program, folder.exe)
        folder.put("QuelmPair.xml", model_text())
        folder.put("language.xml", copy_of=w.h.language)
        filler = os.open(os.path.join(mount, "filler"), os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(filler, b"\0" * 512) == 512:
                pass
        except OSError:
            pass  # full
        finally:
            os.close(filler)
        w.open([RECEIVER_05C2], 0, folder=folder)
        w.select(["Q310"])
        w.press()
        w.answer("提示")
        w.answer("QuelmPair")  # the counter could not be saved: the write is refused
        w.answer("QuelmPair")  # nor the production record: its line is kept, and production goes on
        wait_for("the write button to come up again", lambda: not w.others(), timeout=20)
        check(folder.read("QuelmPair.xml").decode("utf-8") == model_text(), "the model file changed on a full disk")
        check(w.driver_log() == ["send: COUNT 00", "recv: COUNT 01"], f"a refused write reached the receiver: "
              f"{w.driver_log()}")
    finally:
        w.stop()
        # Wine may hold the program's image a moment after its end on a loaded machine: tried again, then
        # detached, so that the folder goes in every case.
        for _ in range(20):
            if subprocess.run(["umount", mount], capture_output=True).returncode == 0:
                break
            time.sleep(1)
        else:
            subprocess.run(["umount", "-l", mount], capture_output=True)
        os.rmdir(mount)


CASES = [
    single_write,
    group_write,
    ("single_double_click_writes_once", double_click_writes_once(0)),
    ("group_double_click_writes_once", double_click_writes_once(1)),
    ("single_" + "no_receiver", no_receiver(0)),
    ("group_" + "no_receiver", no_receiver(1)),
    ("single_driver_missing", driver_missing(0)),
    ("group_driver_missing", driver_missing(1)),
    ("single_several_receivers", several_receivers(0)),
    ("group_several_receivers", several_receivers(1)),
    group_nothing_selected,
    ("single_answered_no", answered_no(0)),
    ("group_answered_no", answered_no(1)),
    ("single_register_never_verifies", register_never_verifies(0)),
    ("group_register_never_verifies", register_never_verifies(1)),
    ("single_name_too_long", name_too_long(0)),
    ("group_name_too_long", name_too_long(1)),
    group_holding_2600,
    single_work_mode_not_allowed,
    group_04fc_receiver,
    single_opens_with_last_model,
    group_rows_toggled_off_look_untouched,
    repaint_after_question,
    kill_after_write,
    read_only_model_file,
    record_kept_across_runs,
    full_disk,
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("program", "simctl", "driver", "notice", "faceshow", "prefix", "source", "quelmtool"):
        parser.add_argument("--" + name, required=name not in ("notice", "faceshow"))
    parser.add_argument("--only", help="run the cases whose names contain this")
    options = parser.parse_args()

    harness = Harness(options)
    writer = Writer(harness, options.quelmtool)
    try:
        harness.prepare_prefix()
        # A failed case leaves the program as it was: the next one starts from a fresh program.
        return run_cases(CASES, options.only, lambda case: case(writer), after_failure=writer.stop)
    finally:
        writer.stop()
        # The prefix is shared with the window tests: no receiver of ours stays plugged in.
        for receiver in ALL_RECEIVERS:
            try:
                harness.simctl("unplug", *receiver)
            except Failure as failure:
                print(f"cleanup: {failure}", flush=True)
        harness.cleanup()

if __name__ == "__main__":
    sys.exit(main())
