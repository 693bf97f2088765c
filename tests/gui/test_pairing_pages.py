#!/usr/bin/python3
"""The two pairing pages of the real QuelmPair.exe under Wine, on a display of its own, with simulated receivers.

A press of the pairing button must reach the simulated driver as exactly one pairing command (`simctl log`),
show the button pressed while the receiver listens and normal again afterwards, and send nothing without a
receiver; a double-click is two presses; presses made while an action waits are handled after it, one action
at a time; Enter, Escape and Space do nothing on these pages.
"""
import argparse
import os
import sys
import tempfile

from quelm_gui import Failure, differing_pixels, run_cases, run_report, stop_processes, wait_for
from test_window import PAIR_BUTTON, RECEIVER, TAB_RECTS, Harness, centre, check
import skin_layout as L  # on the path through quelm_gui

# The pairing button, in the window, and where its faces are cut from the page pictures (whole pictures: the
# tab strip rows included).
BUTTON_RECT = PAIR_BUTTON
BUTTON_FACE_AT = L.in_page_picture(L.PAIR_BUTTON)[:2]
NORMAL_PICTURE, PRESSED_PICTURE = 145, 144
# The caption is centred, two pixels low: its band is left out of the face comparison and looked at by colour.
CAPTION_BAND = (24, 5, 104, 27)
NORMAL_TEXT, PRESSED_TEXT = (0x55, 0x5F, 0x73), (0x39, 0xB5, 0x4A)
PAIRING_PAGES = {2: "mouse", 3: "keyboard"}


def pair_commands(h):
    done = h.wine.run(h.options.simctl, "log")
    if done.returncode != 0:
        raise Failure(run_report(done, h.wine.prefix))
    lines = done.stdout.splitlines()
    pairs = [line for line in lines if line.startswith("send: PAIR")]
    others = [line for line in lines if not line.startswith("send: PAIR")]
    check(not others, f"requests other than pairing commands reached the driver: {others}")
    for line in pairs:
        check(line == "send: PAIR 08 00 03 00", f"a pairing command with other bytes: {line!r}")
    return len(pairs)


class Button:
    """The pairing button as the screen shows it."""

    def __init__(self, window):
        self.window = window
        self.skin = window.skin
        width, height = BUTTON_RECT[2] - BUTTON_RECT[0], BUTTON_RECT[3] - BUTTON_RECT[1]
        self.faces = {name: self.skin.crop(number, *BUTTON_FACE_AT, width, height)
                      for name, number in (("normal", NORMAL_PICTURE), ("pressed", PRESSED_PICTURE))}

    def shot(self):
        return self.window.capture().crop(BUTTON_RECT)

    @staticmethod
    def _rim(image):
        """The face without the caption's band."""
        rim = image.copy()
        rim.paste((0, 0, 0), CAPTION_BAND)
        return rim

    def _caption_pixels(self, image, face, colour):
        """Pixels of the caption's band drawn in colour over the face: each differs from the face's pixel by
        a part of the way to colour (the strokes are anti-aliased), and by nothing else."""
        count = 0
        for drawn, under in zip(image.crop(CAPTION_BAND).getdata(), self.faces[face].crop(CAPTION_BAND).getdata()):
            towards = [c - u for c, u in zip(colour, under)]
            moved = [d - u for d, u in zip(drawn, under)]
            length = sum(t * t for t in towards)
            part = sum(m * t for m, t in zip(moved, towards)) / length if length else 0
            residual = sum((m - part * t) ** 2 for m, t in zip(moved, towards)) ** 0.5
            if part > 0.3 and residual < 20:
                count += 1
        return count

    def face(self, image=None):
        """"normal" or "pressed" when the face and its caption's colour are those of that state, else None."""
        image = image or self.shot()
        for name, colour in (("normal", NORMAL_TEXT), ("pressed", PRESSED_TEXT)):
            if differing_pixels(self._rim(image), self._rim(self.faces[name])) == 0 \
                    and self._caption_pixels(image, name, colour) >= 10:
                return name
        return None

    def press(self):
        self.window.click(centre(BUTTON_RECT))
        # Off the button, so that after the action it shows its normal face, not its hover one.
        self.window.rest_mouse()

    def double_click(self):
        self.window.double_click(centre(BUTTON_RECT))
        self.window.rest_mouse()


def open_page(h, page, receiver=True):
    if receiver:
        h.simctl("plug", *RECEIVER)
    window = h.main_window(h.start(h.folder()))
    if page != 2:
        window.click(centre(TAB_RECTS[page]))
    window.rest_mouse()
    window.wait_showing(page, receiver=receiver)
    button = Button(window)
    check(button.face() == "normal", f"the {PAIRING_PAGES[page]} page's button does not show its normal face")
    return window, button


def watch_action(h, button, what, presses_during=(), commands=1):
    """Polls the driver's log and the button's face from a press until the button is back to normal with at least
    `commands` pairing commands sent. Returns the pairing counts seen while the button showed its pressed face,
    and the count at the end."""
    seen_pressed = []
    pending = list(presses_during)
    last = {}

    def back_to_normal():
        image = button.shot()
        face = button.face(image)
        last.update(face=face, image=image)
        if face == "pressed":
            seen_pressed.append(pair_commands(h))
            # Presses made during the wait, once it is seen running.
            while pending:
                pending.pop(0)()
            return False
        return face == "normal" and seen_pressed and (commands <= 1 or pair_commands(h) >= commands)
    try:
        wait_for(what, back_to_normal, timeout=60, step=0.05)
    except Failure as failure:
        saved = os.path.join(tempfile.gettempdir(), "quelm-pairing-button.png")
        last["image"].save(saved)
        raise Failure(f"{failure}; the button's last face: {last['face'] or 'neither'} (saved as {saved}); "
                      f"pairing commands seen while it was pressed: {seen_pressed}") from None
    return seen_pressed, pair_commands(h)


# The cases. Each takes the harness and raises Failure (or AssertionError) on a fault.

def presses_give_pairs(press, presses):
    """Each page's button pressed `presses` times by `press`: as many pairing commands, one action after the
    other."""
    def case(h):
        for page in PAIRING_PAGES:
            h.simctl("reset")
            window, button = open_page(h, page)
            press(button)
            pressed, after = watch_action(h, button, f"the {PAIRING_PAGES[page]} page's actions to end",
                                          commands=presses)
            check(pressed and pressed == sorted(pressed) and set(pressed) <= set(range(1, presses + 1)),
                  f"{PAIRING_PAGES[page]}: pairing commands seen while the button was pressed: {pressed}")
            check(after == presses, f"{PAIRING_PAGES[page]}: {after} pairing commands for {presses} presses")
            # The page is painted whole again: status and surface as before.
            window.wait_showing(page, receiver=True, what=f"the {PAIRING_PAGES[page]} page after its action")
            window.process.kill()
            window.process.wait()
    return case


def case_no_receiver_no_pair(h):
    for page in PAIRING_PAGES:
        window, button = open_page(h, page, receiver=False)
        button.press()
        # Clicks are handled in order: once a later tab click shows, the press has been handled.
        other = 3 if page == 2 else 2
        window.click(centre(TAB_RECTS[other]))
        window.rest_mouse()
        window.wait_showing(other, receiver=False, what="a tab click after the press")
        check(pair_commands(h) == 0, f"{PAIRING_PAGES[page]}: a pairing command without a receiver")
        window.process.kill()
        window.process.wait()


def case_press_during_the_wait(h):
    window, button = open_page(h, 2)
    button.press()
    pressed, after = watch_action(h, button, "both actions to end", presses_during=[button.press])
    # Handled after the first action, as an action of its own: one command, then the other.
    check(after == 2, f"{after} pairing commands for two presses")
    check(1 in pressed and pressed == sorted(pressed),
          f"pairing commands seen while the button was pressed: {pressed}: the second did not follow the first")


def case_other_page_during_the_wait(h):
    window, button = open_page(h, 2)

    def keyboard_press():
        window.click(centre(TAB_RECTS[3]))
        window.click(centre(BUTTON_RECT))
        window.rest_mouse()
    button.press()
    pressed, after = watch_action(h, button, "both actions to end", presses_during=[keyboard_press])
    check(after == 2, f"{after} pairing commands for a press on each page")
    check(1 in pressed and pressed == sorted(pressed),
          f"pairing commands seen while a button was pressed: {pressed}: the keyboard page's did not follow")
    window.wait_showing(3, receiver=True, what="the keyboard page after both actions")


def case_keys_do_nothing(h):
    for page in PAIRING_PAGES:
        h.simctl("reset")
        window, button = open_page(h, page)
        # After an action: Enter and Escape would end the page as its dialog's OK and Cancel, and Space press
        # the button if it has the focus again.
        button.press()
        watch_action(h, button, "the action to end")
        check(pair_commands(h) == 1, "one press did not send one pairing command")
        h.screen.keys(window.window, "Return", "Escape", "space", "KP_Enter")
        other = 3 if page == 2 else 2
        window.click(centre(TAB_RECTS[other]))
        window.rest_mouse()
        window.wait_showing(other, receiver=True, what="a tab click after Enter, Escape and Space")
        check(window.process.poll() is None, f"{PAIRING_PAGES[page]}: the program ended on a key")
        check(pair_commands(h) == 1, f"{PAIRING_PAGES[page]}: a key sent a pairing command")
        window.process.kill()
        window.process.wait()


CASES = [
    ("one_press_one_pair", presses_give_pairs(Button.press, 1)),
    # The second click of a double-click comes as a double-click notification: a press all the same.
    ("double_click_two_pairs", presses_give_pairs(Button.double_click, 2)),
    case_no_receiver_no_pair,
    case_press_during_the_wait,
    case_other_page_during_the_wait,
    case_keys_do_nothing,
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("program", "simctl", "driver", "prefix", "source"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--only", help="run the cases whose names contain this")
    options = parser.parse_args()

    harness = Harness(options)

    def unplugged():
        harness.simctl("reset")
        harness.simctl("unplug", *RECEIVER)

    try:
        harness.prepare_prefix()
        return run_cases(CASES, options.only, lambda case: case(harness), before_each=unplugged,
                         after_each=lambda: stop_processes(harness.processes))
    finally:
        harness.cleanup()

if __name__ == "__main__":
    sys.exit(main())
