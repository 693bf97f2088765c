#!/usr/bin/python3
"""The QuelmPair window, driven from outside under Wine on a display of its own.

Each case starts the real program from a folder of its own, acts on it with the mouse and the keyboard,
and checks what the screen shows against crops of the skin's pictures, what the model file holds, and
whether the process ends.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from quelm_gui import (Display, Failure, ProgramFolder, Screen, Skin, Wine, differing_pixels, run_cases, run_report,
                       stop_processes, wait_for)
import skin_layout as L  # on the path through quelm_gui

WINDOW_SIZE = L.WINDOW_SIZE
WIDTH, HEIGHT = WINDOW_SIZE
TAB_RECTS = L.TAB_BUTTONS
SERIES_RECT = L.SERIES_BUTTON
CLOSE_RECT = L.CLOSE_BUTTON
PAGE_TOP = L.PAGE_AREA.top
STATUS_AT = L.STATUS_POSITION
HELP_TAB = 4
# Pictures of each page: its surface and its ready status.
PAGE_SURFACE = {0: 135, 1: 135, 2: 145, 3: 145}
PAGE_READY = {0: 148, 1: 148, 2: 150, 3: 149}
NO_RECEIVER = 151
# Each page's action button draws its caption from the texts, in the window.
WRITE_BUTTON = L.WRITE_BUTTON.moved(0, PAGE_TOP)
PAIR_BUTTON = L.PAIR_BUTTON.moved(0, PAGE_TOP)
# Parts of the window no run-time text covers: everything but the information line, the page's model list or
# instruction lines, and its action button's caption (the span of both pages' buttons).
ACTION_BUTTON_SPAN = (min(WRITE_BUTTON.left, PAIR_BUTTON.left), min(WRITE_BUTTON.top, PAIR_BUTTON.top),
                      max(WRITE_BUTTON.right, PAIR_BUTTON.right), max(WRITE_BUTTON.bottom, PAIR_BUTTON.bottom))
PAGE_TEXT_TOP = PAGE_TOP + min(L.MODEL_LIST.top, *(line.top for line in L.INSTRUCTION_LINES))
PAGE_TEXT_BOTTOM = PAGE_TOP + max(L.MODEL_LIST.bottom, *(line.bottom for line in L.INSTRUCTION_LINES))
PLAIN_REGIONS = {
    "title band": (0, 0, WIDTH, min(SERIES_RECT.top, L.INFO_TEXT.top)),
    "series label": SERIES_RECT,
    "tab strip": (0, L.TAB_ROW_TOP, WIDTH, L.TAB_ROW_BOTTOM),
    "page top": (0, PAGE_TOP, WIDTH, PAGE_TEXT_TOP),
    "page bottom": (0, PAGE_TEXT_BOTTOM, WIDTH, ACTION_BUTTON_SPAN[1]),
    "left of the action button": (0, ACTION_BUTTON_SPAN[1], ACTION_BUTTON_SPAN[0], ACTION_BUTTON_SPAN[3]),
    "right of the action button": (ACTION_BUTTON_SPAN[2], ACTION_BUTTON_SPAN[1], WIDTH, ACTION_BUTTON_SPAN[3]),
    "page foot": (0, ACTION_BUTTON_SPAN[3], WIDTH, HEIGHT),
}


def plain_regions(page):
    """With one page shown, the page bottom around its own button is plain."""
    button = WRITE_BUTTON if page in (0, 1) else PAIR_BUTTON
    regions = {name: rect for name, rect in PLAIN_REGIONS.items() if name != "page bottom"}
    top = PLAIN_REGIONS["page bottom"][1]
    regions.update({
        "page bottom, left of the button": (0, top, button[0], HEIGHT),
        "page bottom, right of the button": (button[2], top, WIDTH, HEIGHT),
        "above the button": (button[0], top, button[2], button[1]),
        "below the button": (button[0], button[3], button[2], HEIGHT),
    })
    return regions


INFO_RECT = L.INFO_TEXT
RECEIVER = ("1BCF", "0501")
MEMORY_STICK_PATH = r"\\?\USB#VID_0781&PID_5567#4C530001230118102351&0#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"
LOWER_CASE_05D8_PATH = r"\\?\usb#vid_04fc&pid_05d8#5&04fc05d8&0&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"


def centre(rect):
    return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2


class Harness:
    def __init__(self, options):
        self.options = options
        self.display = Display()
        self.screen = Screen(self.display)
        self.wine = Wine(options.source, options.prefix, self.display)
        self.skin = Skin(options.source)
        samples = os.path.join(options.source, "tools", "samples")
        self.language = os.path.join(samples, "language.xml")
        with open(os.path.join(samples, "QuelmPair.xml"), encoding="utf-8") as sample:
            # A counter the program reads as 4464 (the low 16 bits), which a close without writes leaves alone.
            self.model_text = re.sub(r"<RFID>\d+</RFID>", "<RFID>70000</RFID>", sample.read())
        self.texts = {element.tag: element.text or ""
                      for element in ElementTree.parse(self.language).getroot().find("QuelmPair")}
        self.processes = []

    def prepare_prefix(self):
        """The prefix made, its server kept for the whole test and its simulated receiver started and reset. The
        desktop process of the prefix must draw on this display: a server started elsewhere goes. A kept server
        starts Wine's own processes (the desktop, the driver's host, the services) once: without it they start
        again for every program run while no other runs, some seconds each time."""
        self.wine.stop_server()
        self.wine.run("--init")
        self.wine.keep_server()
        for command in ([os.path.join(self.options.source, "simulator", "setup-prefix.sh"), self.options.prefix,
                         self.options.driver],
                        [os.path.join(self.options.source, "tools", "wine-cjk-font.sh"), self.options.prefix]):
            done = subprocess.run(command, env=self.wine.env, capture_output=True, text=True, timeout=600)
            if done.returncode != 0:
                raise Failure(f"{command[0]} failed: {done.stderr}")
        self.simctl("reset")

    def simctl(self, *args):
        done = self.wine.run(self.options.simctl, *args)
        if done.returncode != 0:
            raise Failure(run_report(done, self.wine.prefix))

    def notice(self, event, path):
        done = self.wine.run(self.options.notice, event, path)
        if done.returncode != 0:
            raise Failure(f"devicenotice {event} {path}: exit {done.returncode}")

    def folder(self, model=True, language=True, help_file=False):
        folder = ProgramFolder(self.options.program)
        if model:
            folder.put("QuelmPair.xml", self.model_text)
        if language:
            folder.put("language.xml", copy_of=self.language)
        if help_file:
            folder.put("help.chm", "help")
        return folder

    def start(self, folder):
        # What Wine or the program writes goes to a file, read when the program ends before its window shows.
        output = tempfile.TemporaryFile()
        process = self.wine.start(folder.exe, stdout=output, stderr=output)
        process.output = output
        self.processes.append(process)
        return process

    def main_window(self, process, title=None):
        def found():
            if process.poll() is not None:
                process.output.seek(0)
                written = process.output.read().decode("utf-8", "replace").strip()[-1500:]
                raise Failure(f"the program ended (exit {process.returncode}) before its window showed, in the "
                              f"Wine prefix {self.wine.prefix}; its output: {written or '(nothing)'}")
            return self.screen.window_sized(WINDOW_SIZE, pid=process.pid)
        return Window(self, process, wait_for("the main window", found))

    def cleanup(self):
        stop_processes(self.processes)
        self.wine.stop_server()
        self.display.close()


class Window:
    def __init__(self, harness, process, window):
        self.harness, self.process, self.window = harness, process, window
        self.screen = harness.screen
        self.skin = harness.skin

    def origin(self):
        return self.screen.geometry(self.window)[:2]

    def capture(self):
        x, y = self.origin()
        return self.screen.shot().crop((x, y, x + WINDOW_SIZE[0], y + WINDOW_SIZE[1]))

    def click(self, at):
        x, y = self.origin()
        self.screen.click(x + at[0], y + at[1])

    def double_click(self, at):
        x, y = self.origin()
        self.screen.double_click(x + at[0], y + at[1])

    def rest_mouse(self):
        # On the page, away from every button, so that no button shows its hover face.
        x, y = self.origin()
        self.screen.move_pointer(x + 240, y + 330)

    def expected(self, page, receiver, tab=None):
        """The window as it should look with page shown and its tab marked, information line and instruction
        lines aside."""
        tab = page if tab is None else tab
        image = self.skin.picture(130).convert("RGB")
        series = self.skin.crop(129, SERIES_RECT[0], SERIES_RECT[1], SERIES_RECT[2] - SERIES_RECT[0],
                                SERIES_RECT[3] - SERIES_RECT[1])
        image.paste(series, SERIES_RECT[:2])
        for index, (rect, face) in enumerate(zip(TAB_RECTS, L.TAB_STRIP_BUTTONS)):
            number = 134 if index == tab else 135
            image.paste(self.skin.crop(number, face.left, face.top, face.width, face.height), rect[:2])
        body = self.skin.body(PAGE_SURFACE[page])
        body = self.skin.over(body, PAGE_READY[page] if receiver else NO_RECEIVER, *STATUS_AT)
        image.paste(body, (0, PAGE_TOP))
        return image

    def mismatches(self, expected, regions=PLAIN_REGIONS, image=None):
        image = image or self.capture()
        return {name: differing_pixels(image.crop(rect), expected.crop(rect))
                for name, rect in regions.items() if differing_pixels(image.crop(rect), expected.crop(rect))}

    def wait_showing(self, page, receiver, tab=None, what=None):
        expected = self.expected(page, receiver, tab)
        regions = plain_regions(page)
        last = {}

        def matches():
            last.clear()
            last.update(self.mismatches(expected, regions))
            return not last
        try:
            wait_for(what or f"page {page} with its tab marked", matches, timeout=30)
        except Failure as failure:
            raise Failure(f"{failure}; differing pixels by region: {last}") from None

    def wait_exit(self, what):
        wait_for(what, lambda: self.process.poll() is not None, timeout=60)


# The cases. Each takes the harness and raises Failure (or AssertionError) on a fault.

def check(condition, message):
    if not condition:
        raise Failure(message)


def case_start_state(h):
    h.simctl("plug", *RECEIVER)
    folder = h.folder()
    window = h.main_window(h.start(folder))
    x, y, width, height = h.screen.geometry(window.window)
    check((width, height) == WINDOW_SIZE, f"window is {width} x {height}")
    expected_origin = ((h.display.width - width) // 2, (h.display.height - height) // 2)
    check((x, y) == expected_origin, f"window at {(x, y)}, not centred at {expected_origin}")
    check(h.screen.name(window.window) == h.texts["str_title"],
          f"window text {h.screen.name(window.window)!r}, not str_title {h.texts['str_title']!r}")
    window.rest_mouse()
    # No caption and no border: the pictures start at the window's own top-left corner.
    window.wait_showing(2, receiver=True, what="the mouse pairing page, tab 2 and the series label pressed")
    image = window.capture()
    plain = h.skin.picture(130).convert("RGB").crop(INFO_RECT)
    check(differing_pixels(image.crop(INFO_RECT), plain) > 0, "the information line draws nothing")


def case_tabs(h):
    h.simctl("plug", *RECEIVER)
    h.wine.run("reg", "add", r"HKCR\.chm", "/ve", "/d", "QuelmTestHelp", "/f")
    folder = h.folder(help_file=True)
    opened = os.path.join(folder.path, "opened.txt")
    h.wine.run("reg", "add", r"HKCR\QuelmTestHelp\shell\open\command", "/ve", "/d",
               'C:\\windows\\system32\\cmd.exe /c echo %1> ' + folder.windows_path("opened.txt"), "/f")
    window = h.main_window(h.start(folder))
    for page in [0, 1, 3, 2, 2]:  # the last one again: the same page stays, with the same tab marked
        window.click(centre(TAB_RECTS[page]))
        window.rest_mouse()
        window.wait_showing(page, receiver=True)
    window.click(centre(TAB_RECTS[HELP_TAB]))
    recorded = wait_for("the shell to open help.chm", lambda: os.path.exists(opened) and open(opened).read())
    check("help.chm" in recorded.lower() and folder.path.split("/")[-1] in recorded,
          f"the shell opened {recorded.strip()!r}, not the help.chm beside the program")
    window.rest_mouse()
    # The help tab keeps its normal face, and the page shown keeps its tab.
    window.wait_showing(2, receiver=True, what="the help tab back to its normal face, page 2 still shown")


def case_help_tab_double_click(h):
    # The second click of a double-click is a press too: the help file opens twice. The shell runs the host's
    # mktemp (Wine starts Unix programs as well), which makes a file of its own for each opening however close
    # together they come.
    h.wine.run("reg", "add", r"HKCR\.chm", "/ve", "/d", "QuelmTestHelp", "/f")
    folder = h.folder(help_file=True)
    h.wine.run("reg", "add", r"HKCR\QuelmTestHelp\shell\open\command", "/ve", "/d",
               f"Z:\\usr\\bin\\mktemp -p {folder.path} opened.XXXXXX", "/f")
    window = h.main_window(h.start(folder))

    def openings():
        return [name for name in os.listdir(folder.path) if name.startswith("opened.")]
    window.double_click(centre(TAB_RECTS[HELP_TAB]))
    wait_for("the shell to open help.chm twice", lambda: len(openings()) >= 2)
    # Clicks are handled in order: once a later tab click shows, the double-click has been handled whole.
    window.click(centre(TAB_RECTS[3]))
    window.rest_mouse()
    window.wait_showing(3, receiver=False, what="a tab click after the double-click on the help tab")
    check(len(openings()) == 2, f"a double-click on the help tab opened the help file {len(openings())} times")


def case_help_opened_by_the_desktop(h):
    """The help viewer must not run with the program's administrator rights: an elevated program has the
    desktop's shell open help.chm, so the viewer is a child of Explorer, never of QuelmPair. Under Wine every
    program runs elevated (a full administrator token), as QuelmPair does when chooser starts it, so this is
    that route; the route of a program that is not elevated, its own ShellExecuteW, is left to the native test
    of the decision, and so is a desktop without a shell to ask."""
    folder = h.folder(help_file=True)
    opened = os.path.join(folder.path, "opened.txt")
    viewer = "Z:" + os.path.abspath(h.options.helpopened).replace("/", "\\")
    h.wine.run("reg", "add", r"HKCR\.chm", "/ve", "/d", "QuelmTestHelp", "/f")
    h.wine.run("reg", "add", r"HKCR\QuelmTestHelp\shell\open\command", "/ve", "/d",
               f'"{viewer}" "{folder.windows_path("opened.txt")}" "%1"', "/f")
    window = h.main_window(h.start(folder))
    window.click(centre(TAB_RECTS[HELP_TAB]))
    line = wait_for("the help viewer to start",
                    lambda: os.path.exists(opened) and open(opened, encoding="utf-8-sig").read().strip())
    path, _, parent = line.partition("|")
    check(path.lower() == folder.windows_path("help.chm").lower(),
          f"the viewer was given {path!r}, not the help.chm beside the program")
    check(parent.lower() == "explorer.exe", f"the help viewer was started by {parent!r}, not by the desktop's shell")
    window.click(centre(TAB_RECTS[3]))
    window.rest_mouse()
    window.wait_showing(3, receiver=False, what="a tab click after the help tab")
    others = [w for w in h.screen.windows(pid=window.process.pid) if w != window.window]
    check(not others, f"the program showed a window beside the help: {[h.screen.name(w) for w in others]}")


def case_keys_leave_window_open(h):
    folder = h.folder()
    window = h.main_window(h.start(folder))
    window.rest_mouse()
    window.wait_showing(2, receiver=False)
    h.screen.keys(window.window, "Escape", "Return", "space", "KP_Enter")
    # Keys are handled in order: once a later click has taken effect, the keys have been handled too.
    window.click(centre(TAB_RECTS[3]))
    window.rest_mouse()
    window.wait_showing(3, receiver=False, what="a tab click after Escape, Enter and Space")
    check(window.process.poll() is None, "the program ended on a key")


def case_dragging(h):
    folder = h.folder()
    window = h.main_window(h.start(folder))
    window.rest_mouse()
    window.wait_showing(2, receiver=False)
    x, y = window.origin()
    h.screen.drag(x + 200, y + 20, 60, 40)
    # The window follows the pointer step by step, later on a loaded machine: wait until it has come to rest.
    last = [(x, y)]

    def at_rest():
        now = window.origin()
        rested = now != (x, y) and now == last[0]
        last[0] = now
        return now if rested else None

    moved = wait_for("the window to follow the drag of its top band and come to rest", at_rest, timeout=20,
                     step=0.5)
    check(moved == (x + 60, y + 40), f"dragged by (60, 40) the window went from {(x, y)} to {moved}")
    h.screen.drag(moved[0] + 240, moved[1] + 250, 60, 40)
    # The press has been handled once a later click has.
    window.click(centre(TAB_RECTS[1]))
    window.rest_mouse()
    window.wait_showing(1, receiver=False)
    check(window.origin() == moved, f"a drag on the page moved the window from {moved} to {window.origin()}")


def case_second_start(h):
    folder = h.folder()
    first = h.main_window(h.start(folder))
    second = h.start(folder)
    seen = []

    def ended():
        seen.extend(h.screen.windows(pid=second.pid))
        return second.poll() is not None
    wait_for("the second copy to end", ended, timeout=120)
    check(second.returncode == 0, f"the second copy ended with {second.returncode}")
    check(not seen, "the second copy showed a window")
    check(first.process.poll() is None, "the first copy ended")
    first.click(centre(TAB_RECTS[0]))
    first.rest_mouse()
    first.wait_showing(0, receiver=False, what="the first copy still answering")


def case_instance_guard_cannot_be_made(h):
    """The single-instance mutex's name held by an object of another kind: the program cannot make sure that
    it runs alone (two copies would count serial numbers from one file), so it ends, and says why first."""
    holder = subprocess.Popen([h.wine.runner, h.wine.prefix, h.options.holdname, "QUELMPAIR"], env=h.wine.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    h.processes.append(holder)
    try:
        check(holder.stdout.readline().strip() == "holding", "holdname did not take the name")
        folder = h.folder()
        process = h.start(folder)
        message = wait_for("the message why the program cannot run",
                           lambda: h.screen.windows(pid=process.pid, name="QuelmPair"))
        check(len(h.screen.windows(pid=process.pid)) == 1, "a window besides the message")
        h.screen.keys(message[0], "Return")
        wait_for("the program to end once the message was read", lambda: process.poll() is not None)
        check(folder.read("QuelmPair.xml").decode("utf-8") == h.model_text, "the model file changed")
    finally:
        holder.kill()
        holder.wait()


def case_close_writes_nothing_unchanged(h):
    """A run that wrote nothing leaves the model file as it found it: the close saves the counter only when a
    write left it other than the file holds. Not even when the start could not read the file (a scanner held
    it): the default counter in memory would hand every serial number out again."""
    for what in ("as loaded", "read-only", "unreadable at the start"):
        folder = h.folder(model=what != "unreadable at the start")
        model_file = os.path.join(folder.path, "QuelmPair.xml")
        if what == "read-only":
            os.chmod(model_file, 0o444)  # read-only for Windows programs too
        if what == "unreadable at the start":
            os.mkdir(model_file)
        process = h.start(folder)
        if what == "unreadable at the start":
            message = wait_for("Load file failed!", lambda: h.screen.windows(pid=process.pid, name="QuelmPair"))
            h.screen.keys(message[0], "Return")
        window = h.main_window(process)
        if what == "unreadable at the start":
            os.rmdir(model_file)
            folder.put("QuelmPair.xml", h.model_text)
        window.click(centre(CLOSE_RECT))
        window.wait_exit(f"the program to end after the close button ({what})")
        check(window.process.returncode == 0, f"the program ended with {window.process.returncode} ({what})")
        saved = folder.read("QuelmPair.xml").decode("utf-8")
        check(saved == h.model_text, f"the close wrote the model file ({what}):\n{saved}")


def case_receiver_removal(h):
    h.simctl("plug", *RECEIVER)
    folder = h.folder()
    window = h.main_window(h.start(folder))
    window.rest_mouse()
    window.wait_showing(2, receiver=True)
    h.notice("remove", MEMORY_STICK_PATH)
    window.click(centre(TAB_RECTS[3]))
    window.rest_mouse()
    window.wait_showing(3, receiver=True, what="the window still open after a memory stick went")
    check(folder.read("QuelmPair.xml").decode("utf-8") == h.model_text, "the counter was written before the close")
    h.simctl("unplug", *RECEIVER)
    window.wait_exit("the program to end when the receiver was unplugged")
    check(folder.read("QuelmPair.xml").decode("utf-8") == h.model_text, "a run without writes changed the counter")


def case_lower_case_removal(h):
    h.simctl("plug", "04fc", "05d8")
    folder = h.folder()
    window = h.main_window(h.start(folder))
    window.rest_mouse()
    window.wait_showing(2, receiver=True)
    h.notice("remove", LOWER_CASE_05D8_PATH)
    window.wait_exit("the program to end when a receiver named in lower case went")
    check(folder.read("QuelmPair.xml").decode("utf-8") == h.model_text, "a run without writes changed the counter")
    h.simctl("unplug", "04fc", "05d8")


def case_plugging_refreshes_pages(h):
    folder = h.folder()
    window = h.main_window(h.start(folder))
    window.rest_mouse()
    window.wait_showing(2, receiver=False)
    h.simctl("plug", *RECEIVER)
    window.wait_showing(2, receiver=True, what="the page's status to show the receiver plugged in")
    window.click(centre(TAB_RECTS[0]))
    window.rest_mouse()
    window.wait_showing(0, receiver=True)
    check(window.process.poll() is None, "plugging a receiver in ended the program")


def case_missing_language_file(h):
    folder = h.folder(language=False)
    window = h.main_window(h.start(folder))
    check(h.screen.name(window.window) == "", f"window text {h.screen.name(window.window)!r} without texts")
    window.rest_mouse()
    window.wait_showing(2, receiver=False)
    # Empty texts draw nothing: the information line and the instruction lines show the bare pictures.
    everything = {"whole window": (0, 0) + WINDOW_SIZE}
    mismatched = window.mismatches(window.expected(2, receiver=False), regions=everything)
    check(not mismatched, f"something was drawn for the empty texts: {mismatched}")


def case_missing_model_file(h):
    folder = h.folder(model=False)
    process = h.start(folder)
    message = wait_for("the message that the model file could not be loaded",
                       lambda: h.screen.windows(pid=process.pid, name="QuelmPair"))
    h.screen.keys(message[0], "Return")
    window = h.main_window(process)
    check(not h.screen.windows(pid=process.pid, name="QuelmPair"), "a second message followed the first")
    window.click(centre(CLOSE_RECT))
    # No counter came from a file, and none is written: the close has nothing to save and nothing to tell.
    window.wait_exit("the program to end after the close button")
    check(not folder.exists("QuelmPair.xml"), "a model file was made at the close")


def case_missing_help_file(h):
    folder = h.folder()
    process = h.start(folder)
    window = h.main_window(process)
    window.click(centre(TAB_RECTS[HELP_TAB]))
    window.click(centre(TAB_RECTS[3]))
    window.rest_mouse()
    window.wait_showing(3, receiver=False, what="a tab click after the help tab")
    others = [w for w in h.screen.windows(pid=process.pid) if w != window.window]
    check(not others, f"windows appeared for a missing help file: {[(h.screen.name(w), h.screen.geometry(w)) for w in others]}")


# The skinned message box, shown by faceshow.exe as a page shows it: the write-failed face, whose pressed
# picture has the highest id of its three.
FACE = (169, 168, 170)
FACE_SIZE = L.FACE_SIZE
FACE_OK_RECT = L.FACE_OK_BUTTON
FACE_CLOSE_RECT = L.FACE_CLOSE_BUTTON


class Face:
    def __init__(self, h, face=FACE):
        self.h = h
        self.face = face
        self.process = subprocess.Popen([h.wine.runner, h.wine.prefix, h.options.faceshow, *map(str, face)],
                                        env=h.wine.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        h.processes.append(self.process)
        words = self.process.stdout.readline().split()
        check(len(words) == 3 and words[0] == "fullscreen", f"faceshow said {' '.join(words)!r}")
        self.fullscreen = int(words[1]), int(words[2])

        def shown():
            if self.process.poll() is not None:
                raise Failure(f"faceshow ended (exit {self.process.returncode}) before its box showed")
            return h.screen.window_sized(FACE_SIZE, pid=self.process.pid)
        self.window = wait_for("the message box", shown)

    def origin(self):
        return self.h.screen.geometry(self.window)[:2]

    def at(self, rect):
        x, y = self.origin()
        cx, cy = centre(rect)
        return x + cx, y + cy

    def wait_region(self, rect, picture, what):
        x, y = self.origin()
        expected = self.h.skin.crop(picture, rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1])
        box = (x + rect[0], y + rect[1], x + rect[2], y + rect[3])
        wait_for(what, lambda: differing_pixels(self.h.screen.shot().crop(box), expected) == 0, timeout=30)

    def wait_closed(self, how):
        wait_for(f"the message box to close on {how}", lambda: self.process.poll() is not None)
        check(self.process.returncode == 0, f"faceshow ended with {self.process.returncode} after {how}")


def case_message_face_looks(h):
    face = Face(h)
    expected = ((face.fullscreen[0] - FACE_SIZE[0]) // 2, (face.fullscreen[1] - FACE_SIZE[1]) // 2)
    check(face.origin() == expected, f"the box is at {face.origin()}, not centred at {expected}")
    h.screen.xdotool("mousemove", "--sync", 2, 2)
    face.wait_region((0, 0) + FACE_SIZE, FACE[0], "the face picture")
    h.screen.xdotool("mousemove", "--sync", *face.at(FACE_OK_RECT))
    face.wait_region(FACE_OK_RECT, FACE[1], "the OK button's hover picture")
    h.screen.xdotool("mousedown", 1)
    face.wait_region(FACE_OK_RECT, FACE[2], "the OK button's pressed picture")
    h.screen.xdotool("mouseup", 1)
    face.wait_closed("the OK button")


def case_message_face_closes(h):
    face = Face(h)
    h.screen.click(*face.at(FACE_CLOSE_RECT))
    face.wait_closed("the close button")
    for key in ("Escape", "Return"):
        face = Face(h)
        h.screen.keys(face.window, key)
        face.wait_closed(key)


CASES = [
    case_start_state,
    case_tabs,
    case_help_tab_double_click,
    case_help_opened_by_the_desktop,
    case_keys_leave_window_open,
    case_dragging,
    case_second_start,
    case_instance_guard_cannot_be_made,
    case_close_writes_nothing_unchanged,
    case_receiver_removal,
    case_lower_case_removal,
    case_plugging_refreshes_pages,
    case_missing_language_file,
    case_missing_model_file,
    case_missing_help_file,
    case_message_face_looks,
    case_message_face_closes,
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("program", "simctl", "driver", "notice", "faceshow", "holdname", "helpopened", "prefix", "source"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--only", help="run the cases whose names contain this")
    options = parser.parse_args()

    harness = Harness(options)

    def unplugged():
        harness.simctl("reset")
        for vendor, product in (RECEIVER, ("04FC", "05D8")):
            harness.simctl("unplug", vendor, product)

    try:
        harness.prepare_prefix()
        return run_cases(CASES, options.only, lambda case: case(harness), before_each=unplugged,
                         after_each=lambda: stop_processes(harness.processes))
    finally:
        harness.cleanup()

if __name__ == "__main__":
    sys.exit(main())
