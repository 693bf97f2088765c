#!/usr/bin/python3
"""A production shift on the real QuelmPair.exe under Wine, with faults thrown in, and what it left behind.

The program runs from a folder of its own on a display of its own (Xvfb), with the simulated driver and one
simulated 1BCF:05C2 receiver. An operator presses the write button N times, on both write pages (the 2.4G page
with one model, the T6 page with one to three), answers the question with Yes (now and then No), reads and
closes every message and face. Meanwhile faults come and go at random (seeded), each for a few presses:

    fail_once        a register's read-back fails once (simctl fail REG 1)
    fail_always      a register never verifies (simctl fail REG -1, then cleared)
    driver_rejects   the driver refuses every request (simctl reject on/off)
    driver_stopped   the driver's service stopped, and started again (sc stop/start)
    unplugged        the receiver unplugged, which closes the program; restarted without it, plugged back
    two_receivers    the driver reports two receivers (simctl count 2)
    record_locked    QuelmPair-log.csv held open with no sharing by another program of the prefix (filelock.exe)
    model_read_only  QuelmPair.xml read-only (chmod a-w, which Wine reports as the read-only attribute)
    killed           the process killed (kill -9) before a press, at its question, during its block or at its
                     face, and started again

The driver's log is read and cleared after every press (simctl log --clear) and split into blocks; a block is
completed when its last register (56) verified. The shift ends with clean writes, every fault gone, and the
program closed with its close button. Then the checks:

    - no serial carried by two completed blocks; serials in order, a gap only after a kill or after a failed
      block whose counter was not put back (gaps are counted);
    - what each press did: a success face after a completed block, the write-error face after a block that
      did not complete, no register written for a write that was declined or refused;
    - QuelmPair.xml whole (quelmtool models, and the text as written but for RFID), its RFID the counter after
      the last completed block; after each success it holds that block's counter at once;
    - QuelmPair-log.csv: one whole line for every attempt that reached the question (done, declined, failed,
      refused), in order; an attempt cut short by a kill may have its line or not;
    - memory of the first program start flat after its first hundred presses: private bytes as Linux counts the
      Wine process's committed private writable memory (VmData of /proc/PID/status), besides its resident
      private memory (RssAnon) and its open file descriptors. Wine answers 0 for GetGuiResources and for
      the process's handle count, so no handle count is taken.

Exit status 1 when a check fails, 2 wrong usage.

    bench/shift/shift_bench.py --presses 1000 --seed 7      (from the project's root, after the win64 build)
"""
import argparse
import csv
import io
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "gui"))
from quelm_gui import (MESSAGE_BOX_CHANNEL, Failure, differing_pixels, message_box_texts, record_failure,  # noqa: E402
                       run_report, wait_for)
from test_window import CLOSE_RECT, PAGE_TOP, TAB_RECTS, WINDOW_SIZE, Harness, Window, centre  # noqa: E402
from test_write_pages import (ALL_RECEIVERS, FACE_SIZE, MODEL_UNSUPPORTED, RECEIVER_05C2, SEVERAL,  # noqa: E402
                              SUCCEEDED, WRITE_FAILED, MODELS, Writer, file_counter, model_text)

KINDS = ("fail_once", "fail_always", "driver_rejects", "driver_stopped", "unplugged", "two_receivers",
         "record_locked", "model_read_only", "killed")
# Kinds after which a fresh program runs: held back while the first program start's memory is followed.
RESTARTING = {"unplugged", "killed"}
KILL_MOMENTS = ("before the press", "at the question", "during the block", "at the face")
PAGE_NAMES = {0: "2.4G", 1: "T6"}
# What each page may write: any one model on the 2.4G page; on the T6 page one to three models whose work
# modes combine into a block (C2600 is refused in a group).
SINGLE_CHOICES = ["Q310", "Q520", "C2600", "Keys"]
GROUP_MEMBERS = ["Q310", "Q520", "Keys"]
MODEL_IDS = {name: int(ident, 16) for name, ident, *_ in MODELS}
# Registers every block verifies; a fault on one of them stops a block wherever it is.
BLOCK_REGISTERS = [0x00, 0x0b, 0x0c, 0x18, 0x0d, 0x0e, 0x0f, 0x10, 0x13, 0x17, 0x19, 0x1f, 0x30, 0x35, 0x38]
LAST_REGISTER = 0x38
START_COUNTER = 1024
RESULTS = ("done", "declined", "failed", "refused")
RECORD_FIELDS = 11
FACE_NAMES = {SUCCEEDED: "success", WRITE_FAILED: "write error", SEVERAL: "several receivers",
              MODEL_UNSUPPORTED: "model unsupported"}
WRITE_PAGE_NORMAL, WRITE_PAGE_HOVER = 135, 136
# The write button's left end, in window coordinates, left of any caption: its normal picture once the action
# has ended, its pressed one while it runs.
BUTTON_END = (324, PAGE_TOP + 213, 344, PAGE_TOP + 235)
# How long Wine waits for a window manager to take a closed managed window away, on a display without one.
MANAGER_WAIT = 2.0
MEMORY_FROM = 100
# Flat: less than this many bytes of growth per press, fitted over the presses after the first hundred.
FLAT_BYTES_PER_PRESS = 1024
FLAT_FD_GROWTH = 8
# Presses after the first hundred that make a trend; fewer are reported, not judged.
FOLLOWED = 100


class Fault:
    def __init__(self, kind, first, presses, rng):
        self.kind, self.first, self.presses = kind, first, presses
        self.register = rng.choice(BLOCK_REGISTERS)
        self.kill_moment = rng.choice(KILL_MOMENTS)
        # After Yes: the block begins some 2 s later (Wine waits that long for a window manager to take the
        # question's window away, and the display has none; unmanaged, at once), lasts about 3 s, then the pause
        # of 1 s.
        self.kill_delay = rng.uniform(1.0, 6.5)
        self.lock = None

    def __str__(self):
        detail = {"fail_once": f" reg {self.register:#04x}", "fail_always": f" reg {self.register:#04x}",
                  "killed": f" {self.kill_moment}"}.get(self.kind, "")
        return f"{self.kind}{detail}"


def plan_shift(presses, kinds, rng):
    """The faults of the shift: every kind once first (in random order), then at random; each for a few
    presses, with clean presses between them and at both ends. A short shift packs the first round close."""
    steady = max(presses // 2, min(presses - 25, 220)) if presses >= 150 else 0
    longest, packed = (2, 2) if presses < 200 else (4, 8)
    faults, pending = [], rng.sample(kinds, len(kinds))
    press = 1 + rng.randint(1, packed)
    while True:
        allowed = [kind for kind in kinds if kind not in RESTARTING or press > steady]
        if not allowed:
            press += 1
            continue
        waiting = [kind for kind in pending if kind in allowed]
        kind = waiting[0] if waiting else rng.choice(allowed)
        length = 1 if kind == "killed" else rng.randint(1, longest)
        if kind == "unplugged":
            length = rng.randint(0, longest)  # presses made with no receiver
        if press + length + 1 >= presses:  # a clean press after the last fault, then the closing write
            break
        if kind in pending:
            pending.remove(kind)
        faults.append(Fault(kind, press, length, rng))
        press += length + rng.randint(1, packed if len(waiting) > 1 else 8)
    return faults, pending


class Block:
    """One configuration block as the driver's log shows it."""

    def __init__(self):
        self.verified = {}  # register -> the bytes read back equal to those stored

    @property
    def completed(self):
        return self.verified.get(LAST_REGISTER) == (0x43, 0xbc)

    @property
    def serial(self):
        if 0x0b in self.verified and 0x18 in self.verified:
            return self.verified[0x18][0] << 8 | self.verified[0x0b][0]
        return None


def blocks_in(lines):
    """The blocks of a log: each begins with the BEGIN command; a register counts as verified when the bytes
    read back after selecting it are those last stored into it."""
    blocks, stored, selected = [], {}, None
    for line in lines:
        fields = line.split()
        if fields[:2] == ["send:", "COMMAND"] and len(fields) == 6:
            code, register, first, second = (int(value, 16) for value in fields[2:])
            if code == 1:
                blocks.append(Block())
                stored = {}
            elif code == 4:
                stored[register] = (first, second)
            elif code == 3:
                selected = register
        elif fields[:2] == ["recv:", "READ"] and len(fields) == 4 and blocks and selected in stored:
            if (int(fields[2], 16), int(fields[3], 16)) == stored[selected]:
                blocks[-1].verified[selected] = stored[selected]
    return blocks


class Press:
    """One press of the write button and what followed."""

    def __init__(self, number, page, names, answer, fault):
        self.number, self.page, self.names, self.answer, self.fault = number, page, names, answer, fault
        self.question = False
        self.faces = []
        self.messages = []  # (caption, text)
        self.killed = False
        self.ended_by_itself = False  # the program ended during the press, unasked
        self.blocks = []
        self.counter_after = None
        self.marks = {}  # monotonic times: began, chosen (page and models), ended (the action), checked

    @property
    def cut_short(self):
        return self.killed or self.ended_by_itself

    @property
    def outcome(self):
        if self.cut_short:
            return "killed" if self.killed else "ended"
        if not self.question:
            return "no question"
        if self.answer == "no":
            return "declined"
        if SUCCEEDED in self.faces:
            return "done"
        if WRITE_FAILED in self.faces:
            return "failed"
        return "refused" if not self.faces else "?"

    def expected_line(self):
        """What the record must hold for this press: None when nothing; optional when a kill cut it short."""
        if not self.question:
            return None
        result = None if self.cut_short else self.outcome
        serial = self.blocks[0].serial if result in ("done", "failed") and len(self.blocks) == 1 else None
        return {"press": self.number, "page": PAGE_NAMES[self.page], "names": " + ".join(self.names),
                "ids": [MODEL_IDS[name] for name in self.names], "result": result, "serial": serial,
                "optional": self.cut_short}


class Memory:
    """One program start's memory, sampled after each of its presses."""

    def __init__(self, pid):
        self.pid = pid
        self.samples = []  # (presses of this start, VmData bytes, RssAnon bytes, open descriptors)

    def sample(self):
        try:
            with open(f"/proc/{self.pid}/status") as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
            descriptors = len(os.listdir(f"/proc/{self.pid}/fd"))
        except OSError:
            return
        kb = {name: int(fields[name].split()[0]) * 1024 for name in ("VmData", "RssAnon")}
        self.samples.append((len(self.samples) + 1, kb["VmData"], kb["RssAnon"], descriptors))

    def at(self, press):
        return next((sample for sample in self.samples if sample[0] == press), None)

    def slope(self, column):
        """Least-squares growth per press of a column over the presses after the first hundred."""
        points = [(sample[0], sample[column]) for sample in self.samples if sample[0] >= MEMORY_FROM]
        if len(points) < 2:
            return None
        mean_x = sum(x for x, _ in points) / len(points)
        mean_y = sum(y for _, y in points) / len(points)
        spread = sum((x - mean_x) ** 2 for x, _ in points)
        return sum((x - mean_x) * (y - mean_y) for x, y in points) / spread


class Shift(Writer):
    """The operator, the faults and the record of what happened."""

    def __init__(self, harness, options, rng):
        super().__init__(harness, options.quelmtool)
        self.options, self.rng = options, rng
        self.work = tempfile.mkdtemp(prefix="quelm-shift-")
        self.plugged = True
        self.presses = []
        self.memories = []
        self.findings = []  # failed checks, in words
        self.thrown = Counter()
        self.messages = Counter()
        self.debug_log = None
        self.texts_read = 0
        self.life = None
        self.driver_running = True
        self.faces = {}
        self.keys_again = 0  # keys sent once more to a window that did not close
        self.closing = {}  # window -> (when its key was sent, how often, the key)

    # The program.

    def start_program(self, page):
        h = self.h
        self.debug_log = os.path.join(self.work, f"wine-debug-{len(self.memories) + 1}.txt")
        self.texts_read = 0
        with open(self.debug_log, "w") as log:
            process = h.wine.start(self.folder.exe, debug_channels="-all," + MESSAGE_BOX_CHANNEL, stderr=log)
        h.processes.append(process)

        def main_window():
            # A message may come first (the record's kept lines, say): read and closed as any other.
            if process.poll() is not None:
                raise Failure(f"the program ended (exit {process.returncode}) before its window showed")
            found = h.screen.window_sized(WINDOW_SIZE, pid=process.pid)
            if not found and len(self.texts()) > self.texts_read:
                boxes = [window for window in h.screen.windows(pid=process.pid)
                         if window not in self.closing and h.screen.name(window)]
                if boxes:
                    self.read_box(boxes[0])
            return found
        self.window = Window(h, process, wait_for("the main window", main_window))
        self.life = Memory(process.pid)
        self.memories.append(self.life)
        self.show_page(page)

    def running(self):
        return self.window is not None and self.window.process.poll() is None

    def show_page(self, page):
        self.page = page
        self.window.click(centre(TAB_RECTS[page]))
        self.window.rest_mouse()
        self.window.wait_showing(page, receiver=self.plugged)

    def kill(self):
        os.kill(self.window.process.pid, signal.SIGKILL)
        self.window.process.wait()

    def close_program(self):
        """The close button; the messages it brings are read and closed."""
        self.window.click(centre(CLOSE_RECT))
        self.wait_for_exit("the program to end at its close button")

    def wait_for_exit(self, what):
        deadline = time.monotonic() + 90
        while self.window.process.poll() is None:
            for window in self.present():
                if self.is_face(window) is None:
                    self.read_box(window)
            if time.monotonic() > deadline:
                raise Failure(f"timed out waiting for {what}")
            time.sleep(0.2)

    # What the operator sees.

    def texts(self):
        """The texts of this program start's message boxes so far, from Wine's debug output."""
        with open(self.debug_log, encoding="utf-8", errors="replace") as log:
            return message_box_texts(log)

    def next_text(self):
        """The text of the next message box of this program start."""
        def read():
            texts = self.texts()
            return texts[self.texts_read] if len(texts) > self.texts_read else None
        text = wait_for("the message box's text in Wine's debug output", read, timeout=10)
        self.texts_read += 1
        return text

    def is_face(self, window):
        try:
            return window if self.h.screen.geometry(window)[2:] == FACE_SIZE else None
        except Failure:
            return None  # gone meanwhile

    def which_face(self, window):
        screen = self.h.screen
        x, y = screen.geometry(window)[:2]
        if not self.faces:
            self.faces = {number: self.h.skin.crop(number, 0, 0, *FACE_SIZE) for number in FACE_NAMES}
        pictures = self.faces
        last = {}

        def matched():
            shot = screen.shot().crop((x, y, x + FACE_SIZE[0], y + FACE_SIZE[1]))
            last.update({number: differing_pixels(shot, picture) for number, picture in pictures.items()})
            return next((number for number, count in last.items() if count == 0), None)
        try:
            return wait_for("the face to show one of its pictures", matched, timeout=20)
        except Failure:
            raise Failure(f"a face that is none of the pictures: differing pixels {last}") from None

    def send_key(self, window, key):
        """The key that closes the window. Wine's window stays listed for a second or two after it has closed:
        meanwhile it is left out of present(), which sends the key again if it stays much longer (a key can
        go astray on a loaded machine)."""
        try:
            # Both halves of the key through XTEST to the window given the focus: `xdotool key --window` sends
            # the press through XTEST while the window has the focus, and the release, once the press has
            # closed it, as an event to a window gone. The server then holds the key down and repeats it into
            # whatever window comes next (a question answered, a face closed, unseen). Without a window manager
            # Wine keeps a closed window for 2 s, long enough for the release; unmanaged it does not.
            self.h.screen.xdotool("windowfocus", "--sync", window)
            self.h.screen.xdotool("key", key)
        except Failure:
            pass  # closed meanwhile
        times = self.closing.get(window, (0, 0, key))[1]
        self.closing[window] = (time.monotonic(), times + 1, key)

    def present(self):
        """The program's windows besides its main window, but those closing."""
        shown, listed = [], self.others()
        self.closing = {window: entry for window, entry in self.closing.items() if window in listed}
        for window in listed:
            if window not in self.closing:
                shown.append(window)
                continue
            sent, times, key = self.closing[window]
            if time.monotonic() - sent > 8:
                if times == 4:
                    raise Failure(f"window {window} ({self.h.screen.name(window)!r}) does not close on {key}")
                self.keys_again += 1
                self.send_key(window, key)
        return shown

    def caption(self, window):
        """A message box's caption, which Wine may give its window a moment after showing it."""
        try:
            return wait_for("the message box's caption", lambda: self.h.screen.name(window), timeout=5, step=0.1)
        except Failure:
            return ""  # none came, or the window went meanwhile

    def read_box(self, window, key="Return"):
        caption = self.caption(window)
        text = self.next_text()
        if caption != "提示":
            self.messages[(caption, first_line(text))] += 1
        self.send_key(window, key)
        return caption, text

    def button_at_rest(self):
        """The write button shows its normal or its hover picture, not its pressed one: the page's action has
        ended. (After a declined write the button keeps its hover picture though the pointer has left.)"""
        x0, y0, x1, y1 = BUTTON_END
        shown = self.window.capture().crop(BUTTON_END)
        return any(differing_pixels(shown, self.h.skin.crop(picture, x0, y0 - PAGE_TOP + 34, x1 - x0, y1 - y0)) == 0
                   for picture in (WRITE_PAGE_NORMAL, WRITE_PAGE_HOVER))

    # One press.

    def drive(self, press):
        """Presses the button and answers whatever follows, until the action has ended or the program was
        killed as the fault asks."""
        fault = press.fault if press.fault and press.fault.kind == "killed" else None
        moment = fault.kill_moment if fault else None
        self.press()
        kill_at = None
        look_at = 0
        deadline = time.monotonic() + 120
        while True:
            if self.window.process.poll() is not None:
                press.ended_by_itself = True
                return
            if kill_at is not None and time.monotonic() >= kill_at:
                self.kill()
                press.killed = True
                return
            others = self.present()
            if others:
                window = others[0]
                if self.is_face(window):
                    if moment == "at the face":
                        self.kill()
                        press.killed = True
                        return
                    press.faces.append(self.which_face(window))
                    self.send_key(window, "Return")
                elif self.caption(window) == "提示" and not press.question:
                    press.question = True
                    if moment == "at the question":
                        self.kill()
                        press.killed = True
                        return
                    press.messages.append(self.read_box(window, "Return" if press.answer == "yes" else "n"))
                    if moment == "during the block" and press.answer == "yes":
                        delay = max(0.0, fault.kill_delay - MANAGER_WAIT) if self.options.unmanaged \
                            else fault.kill_delay
                        kill_at = time.monotonic() + delay
                else:
                    press.messages.append(self.read_box(window))
                deadline = time.monotonic() + 120
                continue
            # A screenshot costs the machine what the program needs for its block: one a second at most. Closed
            # windows must have gone too: one still on the screen would take the next clicks.
            if (press.question or press.faces or press.messages) and kill_at is None and time.monotonic() > look_at:
                look_at = time.monotonic() + 1.0
                if not self.others() and self.button_at_rest():
                    # Once more a moment later, with no window come meanwhile.
                    time.sleep(0.3)
                    if not self.others() and self.button_at_rest():
                        return
            if time.monotonic() > deadline:
                raise Failure("the press has not ended after two minutes")
            time.sleep(0.15)

    def take_log(self):
        done = self.h.wine.run(self.options.simctl, "log", "--clear")
        if done.returncode == 3:
            self.findings.append("the driver's log overflowed between two reads")
        elif done.returncode != 0:
            raise Failure(run_report(done, self.h.wine.prefix))
        return [line for line in done.stdout.splitlines() if line.strip()]

    def operate(self, press):
        """The operator's part of a press: the program running, the page and models chosen, the button."""
        killing = press.fault.kill_moment if press.fault and press.fault.kind == "killed" else None
        if not self.running():
            self.start_program(press.page)
        if killing == "before the press":
            self.kill()
            self.start_program(press.page)
            killing = None  # at rest: the press itself runs whole
        if self.page != press.page:
            self.show_page(press.page)
        self.select(press.names)
        press.marks["chosen"] = time.monotonic()
        self.drive(press)
        press.marks["ended"] = time.monotonic()
        if killing and not press.killed and self.running():
            self.kill()  # the moment never came: killed now, at rest
            press.killed = True

    def one_press(self, press):
        began = press.marks["began"] = time.monotonic()
        try:
            self.operate(press)
        except Failure as failure:
            # A press that does not end is the program's fault or the harness's; either way the shift goes on
            # with a fresh program, as an operator's would.
            self.findings.append(f"press {press.number}: {failure}")
            print(f"press {press.number}: {failure}", flush=True)
            if self.running():
                self.kill()
            press.killed = True
        if press.ended_by_itself:
            self.findings.append(f"press {press.number}: the program ended by itself")
        press.blocks = blocks_in(self.take_log()) if self.driver_running else []
        press.counter_after = file_counter(self.folder)
        if self.running():
            self.life.sample()
        self.check_press(press)
        press.marks["checked"] = time.monotonic()
        self.presses.append(press)
        blocks = ", ".join(f"{'completed' if b.completed else 'incomplete'} {b.serial}" for b in press.blocks)
        told = "; ".join(f"{caption}: {first_line(text)}" for caption, text in press.messages if caption != "提示")
        again, self.keys_again = self.keys_again, 0
        told += f" ({again} keys sent again)" if again else ""
        marks = press.marks
        split = f"{marks['chosen'] - began:.1f}+{marks['ended'] - marks['chosen']:.1f}" if "ended" in marks else ""
        print(f"press {press.number:4} {time.monotonic() - began:4.1f} s {split:>8} {PAGE_NAMES[press.page]:4} "
              f"{' + '.join(press.names):18} {str(press.fault or ''):30} {press.answer:3} -> {press.outcome}"
              + (f" [{blocks}]" if blocks else "") + (f" {told}" if told else ""), flush=True)

    def check_press(self, press):
        """What the receiver got and what the model file holds, against what the operator saw."""
        begun, completed = len(press.blocks), [block for block in press.blocks if block.completed]
        outcome = press.outcome
        wrong = None
        if outcome == "done" and (begun != 1 or len(completed) != 1):
            wrong = f"a success face after {begun} blocks, {len(completed)} completed"
        elif outcome == "failed" and (begun != 1 or completed):
            wrong = f"the write-error face after {begun} blocks, {len(completed)} completed"
        elif outcome in ("declined", "refused", "no question") and begun:
            wrong = f"{outcome}, yet {begun} blocks were begun"
        elif press.cut_short and begun > 1:
            wrong = f"{begun} blocks begun in one press"
        elif outcome == "?":
            wrong = f"faces {press.faces} after Yes"
        unexpected = [face for face in press.faces if face not in
                      ((SUCCEEDED, WRITE_FAILED) if press.question else (WRITE_FAILED, SEVERAL))]
        if unexpected:
            wrong = f"faces {[FACE_NAMES[face] for face in unexpected]}"
        if outcome == "done" and completed and press.counter_after != completed[0].serial + 2:
            wrong = f"after the success of serial {completed[0].serial} the model file holds {press.counter_after}"
        if wrong:
            self.findings.append(f"press {press.number}: {wrong}")

    # The faults.

    def begin(self, fault):
        h, kind = self.h, fault.kind
        self.thrown[kind] += 1
        if kind in ("fail_once", "fail_always"):
            h.simctl("fail", str(fault.register), "1" if kind == "fail_once" else "-1")
        elif kind == "driver_rejects":
            h.simctl("reject", "on")
        elif kind == "two_receivers":
            h.simctl("count", "2")
        elif kind == "driver_stopped":
            # A driver that stops starts again with an empty log: what it holds is read first.
            self.take_log()
            self.service("stop", "STOPPED")
            self.driver_running = False
        elif kind == "unplugged":
            h.simctl("unplug", *RECEIVER_05C2)
            self.plugged = False
            if self.running():
                self.wait_for_exit("the program to close when its receiver was unplugged")
        elif kind == "record_locked":
            record = self.folder.windows_path("QuelmPair-log.csv")
            fault.lock = h.wine.start(self.options.filelock, record, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            line = fault.lock.stdout.readline()
            if line.strip() != b"locked":
                raise Failure(f"filelock could not lock the record ({line!r}, exit {fault.lock.wait()})")
        elif kind == "model_read_only":
            os.chmod(os.path.join(self.folder.path, "QuelmPair.xml"), 0o444)

    def end(self, fault):
        h, kind = self.h, fault.kind
        if kind in ("fail_once", "fail_always"):
            h.simctl("fail", str(fault.register), "0")
        elif kind == "driver_rejects":
            h.simctl("reject", "off")
        elif kind == "two_receivers":
            h.simctl("count", "1")
        elif kind == "driver_stopped":
            self.service("start", "RUNNING")
            self.driver_running = True
        elif kind == "unplugged":
            h.simctl("plug", *RECEIVER_05C2)
            self.plugged = True
            if self.running():
                self.window.rest_mouse()
                self.window.wait_showing(self.page, receiver=True, what="the page to show the receiver again")
        elif kind == "record_locked":
            fault.lock.stdin.close()
            fault.lock.wait(timeout=60)
        elif kind == "model_read_only":
            os.chmod(os.path.join(self.folder.path, "QuelmPair.xml"), 0o644)

    def service(self, action, state):
        done = self.h.wine.run("sc", action, "qm24msdrv")
        if done.returncode != 0:
            raise Failure(f"sc {action} qm24msdrv: {done.stdout.strip()}")
        wait_for(f"the driver's service {state}", lambda: state in self.h.wine.run("sc", "query", "qm24msdrv").stdout)

    # The shift.

    def run(self, presses, faults):
        h = self.h
        for receiver in ALL_RECEIVERS:
            h.simctl("unplug", *receiver)
        h.simctl("plug", *RECEIVER_05C2)
        h.simctl("reset")
        self.folder = h.folder(model=False)
        self.folder.put("QuelmPair.xml", model_text(START_COUNTER))
        by_first = {fault.first: fault for fault in faults}
        active = None
        started = time.monotonic()
        for number in range(1, presses + 1):
            if number in by_first:
                active = by_first[number]
                self.begin(active)
                if active.presses == 0:
                    self.end(active)
                    active = None
            final = number == presses
            page = self.rng.choice((0, 1))
            names = [self.rng.choice(SINGLE_CHOICES)] if page == 0 else \
                sorted(self.rng.sample(GROUP_MEMBERS, self.rng.randint(1, 3)), key=GROUP_MEMBERS.index)
            answer = "no" if not final and number > 1 and self.rng.random() < 0.05 else "yes"
            self.one_press(Press(number, page, names, answer, active))
            if active and number == active.first + active.presses - 1:
                self.end(active)
                active = None
        self.close_program()
        self.elapsed = time.monotonic() - started

    # The checks at the end.

    def check_model_file(self, last_serial):
        """QuelmPair.xml loads whole and is the table as written, with the counter after the last block."""
        wanted = last_serial + 2
        before = len(self.findings)
        done = self.h.wine.run(self.options.quelmtool, "models", self.folder.windows_path("QuelmPair.xml"))
        listed = re.findall(r"^model \d+:", done.stdout, re.M)
        rfid = re.search(r"^rfid: (\d+)$", done.stdout, re.M)
        if done.returncode != 0 or "message:" in done.stdout or len(listed) != len(MODELS) or not rfid:
            self.findings.append(f"QuelmPair.xml does not load whole: {done.stdout.strip()[-300:]}")
        elif int(rfid.group(1)) != wanted:
            self.findings.append(f"QuelmPair.xml holds RFID {rfid.group(1)}, not {wanted}")
        saved = (self.folder.read("QuelmPair.xml") or b"").decode("utf-8", errors="replace")
        if saved != model_text(wanted):
            self.findings.append("QuelmPair.xml is not the table as written with the last counter")
        if len(self.findings) == before:
            return f"whole, RFID {wanted}: the counter after the last completed block"
        return f"not as it should be (RFID {rfid.group(1) if rfid else 'unread'}, {wanted} wanted)"

    def summary(self, seed):
        completed = [block.serial for press in self.presses for block in press.blocks if block.completed]
        findings, serials, repeats, gaps = check_serials(self.presses)
        self.findings += findings
        model_file = self.check_model_file(completed[-1] if completed else START_COUNTER - 2)
        findings, lines, expected, optional, lost = check_record(self.folder.read("QuelmPair-log.csv") or b"",
                                                                 self.presses)
        self.findings += findings
        findings, life, first, last = check_memory(self.memories)
        self.findings += findings
        outcomes = Counter(press.outcome for press in self.presses)
        mb = 1024 * 1024
        print()
        print(f"shift: {len(self.presses)} presses, seed {seed}, {self.elapsed / 60:.1f} min "
              f"({self.elapsed / max(len(self.presses), 1):.1f} s a press)")
        timed = [press.marks for press in self.presses if len(press.marks) == 4]
        if timed:
            spent = {step: sum(marks[end] - marks[start] for marks in timed) / len(timed)
                     for step, start, end in (("choosing the page and models", "began", "chosen"),
                                              ("the action, question to face", "chosen", "ended"),
                                              ("reading the driver's log and the files", "ended", "checked"))}
            print("a whole press: " + ", ".join(f"{step} {seconds:.1f} s" for step, seconds in spent.items()))
        print("faults thrown: " + ", ".join(f"{kind} {self.thrown[kind]}" for kind in KINDS if self.thrown[kind]))
        print("outcomes: " + ", ".join(f"{name} {count}" for name, count in sorted(outcomes.items())))
        span = f", {min(completed)} to {max(completed)}" if completed else ""
        print(f"serials written: {len(serials)} completed blocks{span}; repeats {len(repeats)}; gaps {len(gaps)}"
              + (" (" + "; ".join(f"{wanted} to {serial} after {why}" for _, wanted, serial, why in gaps) + ")"
                 if gaps else ""))
        print(f"model file: {model_file}")
        print(f"production record: {lines} lines for {expected} attempts ({optional} cut short by a kill), "
              f"lines lost {lost}")
        if last:
            at_first = (f"{first[1] / mb:.1f} MB at its press {MEMORY_FROM}, " if first else "")
            slope = life.slope(1)
            print(f"memory of the longest program start ({len(life.samples)} presses): private bytes (VmData) "
                  f"{at_first}{last[1] / mb:.1f} MB at its press {last[0]}"
                  + (f", {slope:+.0f} bytes a press after the first hundred" if slope is not None else "")
                  + f"; resident private (RssAnon) {last[2] / mb:.1f} MB; open descriptors "
                  f"{(str(first[3]) + ' then ') if first else ''}{last[3]}")
        for (caption, text), count in sorted(self.messages.items()):
            print(f"message {caption!r} x{count}: {text}")
        if self.findings:
            print(f"{len(self.findings)} checks failed:")
            for finding in self.findings:
                print("  " + finding)
            return 1
        print("all checks passed")
        return 0


def check_serials(presses):
    """Completed blocks' serials: no repeats; a gap only after a kill or a counter that was not put back.
    Returns the findings, the serials, the repeats and the gaps."""
    findings, seen, repeats, gaps, expected, excuse = [], set(), [], [], None, None
    for press in presses:
        for block in press.blocks:
            if not block.completed:
                continue
            serial = block.serial
            if serial in seen:
                repeats.append((press.number, serial))
            elif expected is not None and serial != expected:
                gaps.append((press.number, expected, serial, excuse))
            seen.add(serial)
            expected, excuse = serial + 2, None
        if press.cut_short:
            excuse = excuse or f"a kill at press {press.number}"
        elif press.outcome == "failed" and press.blocks and press.counter_after != press.blocks[0].serial:
            excuse = excuse or f"counter not put back at press {press.number}"
    for number, serial in repeats:
        findings.append(f"press {number}: serial {serial} was carried by an earlier completed block")
    for number, wanted, serial, why in gaps:
        if serial < wanted:
            findings.append(f"press {number}: serial {serial} after {wanted - 2}: the counter went back")
        elif why is None:
            findings.append(f"press {number}: serial {serial} where {wanted} was next, with no kill and no counter "
                            "left unrestored before it")
    return findings, seen, repeats, gaps


def check_record(data, presses):
    """The production record's bytes: whole lines, one per attempt that reached the question, in order. Returns
    the findings, the lines, the attempts that want one, those of them cut short, and the attempts lost."""
    expected = [line for line in (press.expected_line() for press in presses) if line]
    problems = []
    if not data.startswith(b"\xef\xbb\xbf"):
        problems.append("no UTF-8 byte-order mark at the start")
    if data.count(b"\xef\xbb\xbf") > 1:
        problems.append("a byte-order mark inside the file")
    text = data.removeprefix(b"\xef\xbb\xbf").decode("utf-8", errors="replace")
    if text and not text.endswith("\r\n"):
        problems.append("the last line is cut short")
    if re.search(r"(?<!\r)\n", text):
        problems.append("a line ends without CR")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    if not rows or rows[0][:3] != ["time", "computer", "page"]:
        problems.append(f"the header is {rows[:1]}")
    rows = rows[1:]
    broken = [row for row in rows if not whole(row)]
    if broken:
        problems.append(f"{len(broken)} lines not whole, the first {broken[0]}")
    times = [row[0] for row in rows if row]
    if times != sorted(times):
        problems.append("lines out of time order")
    lost, unexpected = align(expected, rows)
    if lost:
        problems.append(f"{len(lost)} attempts have no line, the first press {lost[0]['press']} "
                        f"({lost[0]['result']})")
    if unexpected:
        problems.append(f"{len(unexpected)} lines match no attempt in order, the first {unexpected[0]}")
    findings = [f"the production record: {problem}" for problem in problems]
    return findings, len(rows), len(expected), sum(line["optional"] for line in expected), len(lost)


def align(expected, rows):
    """The record's lines against the attempts, in order, with the fewest attempts lost and lines unmatched (an
    attempt cut short by a kill may go without its line at no cost). Returns those attempts and those lines."""
    count, width = len(expected), len(rows)
    # cost[i][j]: what aligning expected[i:] with rows[j:] costs at best.
    cost = [[0] * (width + 1) for _ in range(count + 1)]
    for j in range(width + 1):
        cost[count][j] = width - j
    for i in range(count - 1, -1, -1):
        skip = 0 if expected[i]["optional"] else 1
        cost[i][width] = cost[i + 1][width] + skip
        for j in range(width - 1, -1, -1):
            best = min(cost[i + 1][j] + skip, cost[i][j + 1] + 1)
            if cost[i + 1][j + 1] < best and matches(expected[i], rows[j]):
                best = cost[i + 1][j + 1]
            cost[i][j] = best
    lost, unexpected, i, j = [], [], 0, 0
    while i < count or j < width:
        if i < count and j < width and cost[i][j] == cost[i + 1][j + 1] and matches(expected[i], rows[j]):
            i, j = i + 1, j + 1
        elif i < count and cost[i][j] == cost[i + 1][j] + (0 if expected[i]["optional"] else 1):
            if not expected[i]["optional"]:
                lost.append(expected[i])
            i += 1
        else:
            unexpected.append(rows[j])
            j += 1
    return lost, unexpected


def check_memory(memories):
    """The longest program start's memory, flat after its first hundred presses when it made enough of them.
    Returns the findings, that start, its sample at the hundredth press (None before) and its last."""
    findings = []
    life = max(memories, key=lambda memory: len(memory.samples))
    first, last = life.at(MEMORY_FROM), life.samples[-1] if life.samples else None
    if first is None:
        return findings, life, None, last
    slope = life.slope(1)
    if len(life.samples) >= MEMORY_FROM + FOLLOWED and slope > FLAT_BYTES_PER_PRESS:
        findings.append(f"private bytes grow by {slope:.0f} bytes a press after the first hundred")
    if len(life.samples) >= MEMORY_FROM + FOLLOWED and last[3] > first[3] + FLAT_FD_GROWTH:
        findings.append(f"open descriptors grew from {first[3]} to {last[3]}")
    return findings, life, first, last


def first_line(text):
    return text.strip().splitlines()[0] if text.strip() else ""


def whole(row):
    return (len(row) == RECORD_FIELDS and re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", row[0]) is not None
            and row[1] != "" and row[2] in PAGE_NAMES.values() and row[5].isdigit() and row[7] in ("new", "old")
            and row[9] in RESULTS and re.fullmatch(r"[0-9A-F]{4}:[0-9A-F]{4}", row[8]) is not None)


def matches(line, row):
    if not whole(row) or row[2] != line["page"] or row[3] != line["names"]:
        return False
    try:
        ids = [int(ident, 16) for ident in row[4].split(" + ")]
    except ValueError:
        return False
    if ids != line["ids"]:
        return False
    if line["result"] is not None and row[9] != line["result"]:
        return False
    return line["serial"] is None or int(row[5]) == line["serial"]


def set_unmanaged(wine, unmanaged):
    """Wine's X11 driver makes the windows of programs started from now on unmanaged (override-redirect) or, by
    default, managed by a window manager (which the display does not have)."""
    key = "HKCU\\Software\\Wine\\X11 Driver"
    if unmanaged:
        done = wine.run("reg", "add", key, "/v", "Managed", "/t", "REG_SZ", "/d", "N", "/f")
        if done.returncode != 0:
            raise Failure(f"reg add {key} Managed: exit {done.returncode} {done.stdout.strip()}")
    else:
        wine.run("reg", "delete", key, "/v", "Managed", "/f")  # fails harmlessly where it is not set


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--presses", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--kinds", default=",".join(KINDS), help="the fault kinds to throw, comma-separated")
    parser.add_argument("--build", default="build/win64")
    parser.add_argument("--prefix", default="build/win64/benchprefix")
    parser.add_argument("--unmanaged", action="store_true",
                        help="Wine's windows unmanaged (override-redirect): a closed window goes at once, where "
                             "without a window manager Wine waits 2 s for one to take it away")
    parser.add_argument("--source", default=os.path.normpath(os.path.join(HERE, "..", "..")))
    for name in ("program", "simctl", "driver", "quelmtool", "filelock"):
        parser.add_argument("--" + name)
    options = parser.parse_args()
    built = {"program": "QuelmPair.exe", "simctl": "simulator/simctl.exe", "driver": "simulator/qm24msdrv.sys",
             "quelmtool": "quelmtool.exe", "filelock": "tests/gui/filelock.exe"}
    for name, path in built.items():
        setattr(options, name, os.path.abspath(getattr(options, name) or os.path.join(options.build, path)))
    options.prefix = os.path.abspath(options.prefix)
    kinds = [kind for kind in options.kinds.split(",") if kind]
    if not set(kinds) <= set(KINDS) or not kinds:
        parser.error(f"--kinds takes some of {', '.join(KINDS)}")

    rng = random.Random(options.seed)
    faults, left_out = plan_shift(options.presses, kinds, rng)
    if left_out:
        parser.error(f"{options.presses} presses leave no room for {', '.join(left_out)}")
    print(f"{options.presses} presses, seed {options.seed}, {len(faults)} faults: "
          + ", ".join(f"{fault} at {fault.first}" for fault in faults), flush=True)

    harness = Harness(options)
    shift = Shift(harness, options, rng)
    status = 1
    try:
        # The server is kept for the whole shift: the driver keeps its registers, faults and log while no program
        # runs.
        harness.prepare_prefix()
        set_unmanaged(harness.wine, options.unmanaged)
        shift.run(options.presses, faults)
        status = shift.summary(options.seed)
    except Failure as failure:
        record_failure("shift", str(failure))
        raise
    finally:
        if shift.running():
            shift.kill()
        harness.wine.run("sc", "start", "qm24msdrv")  # a shift cut short may have left it stopped
        for receiver in ALL_RECEIVERS:
            harness.wine.run(options.simctl, "unplug", *receiver)
        harness.wine.run(options.simctl, "reset")
        set_unmanaged(harness.wine, False)  # the prefix may be the GUI tests' own
        harness.cleanup()
        if status == 0:
            shift.folder and shift.folder.remove()
            shutil.rmtree(shift.work, ignore_errors=True)
        else:
            print(f"kept for a look: {shift.folder.path if shift.folder else ''} {shift.work}")
    return status


if __name__ == "__main__":
    sys.exit(main())
