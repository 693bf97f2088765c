#!/usr/bin/python3
"""chooser.exe under Wine, as an operator starts it.

Each case copies chooser.exe into a folder of its own beside Amber24, Cobalt, Flint and Dune24, each
holding a stand-in QuelmPair.exe that records in started.txt that it ran; simulated receivers are plugged
in through simctl (the prefix's registry). The case then checks which stand-in ran and with what path,
the debug lines chooser wrote (read from Wine's debug output), and the message box it showed, found by
its caption on a display of its own and closed with the keyboard. chooser must always end with exit
code 0.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui"))
from quelm_gui import (Display, Failure, Screen, Wine, message_box_texts, run_cases, run_report,  # noqa: E402
                       stop_processes, unescape_wine, wait_for)

VARIANTS = ("Amber24", "Cobalt", "Flint", "Dune24")
SUNPLUS = ("1BCF", "0501")
SOC = ("3A7D", "2003")
ENTRY = ("3A7D", "2010")
BK24G = ("3A7D", "2000")
ALL_RECEIVERS = (SUNPLUS, SOC, ENTRY, BK24G)
# The channels of Wine 8's debug output that show what a program hands OutputDebugString: debugstr for
# OutputDebugStringA, seh for OutputDebugStringW (its text converted to ANSI, and shown once more as the
# exception it raises, which is left out here); and msgbox, which shows a message box's text.
DEBUG_CHANNELS = "+debugstr,warn+seh,+msgbox"
MORE_THAN_ONE = ("Tips", "      Find more than one quelm device, Please keep only one device.      ")
NONE_FOUND_CHINESE = ("提示", "      未检测到奎姆无线设备！      ")


def check(condition, what):
    if not condition:
        raise Failure(what)


def pair_line(sun=0, sun2=0, bk24=0, bk5=0, soc=0, entry=0):
    return (f"Pair: SunDevice={sun}, SunDevice2={sun2}, BkDevice24G={bk24}, BkDevice5G={bk5} "
            f"g_dwSOCDevice={soc} g_dwEntryDevice={entry}\n")


def collection_paths(vendor, product):
    """The device paths of a plugged receiver's two collections, as the enumeration lists them."""
    return [f"\\\\?\\hid#vid_{vendor.lower()}&pid_{product.lower()}&col{k:02d}#" for k in (1, 2)]


class Layout:
    """chooser.exe beside the variants' folders, each with a stand-in QuelmPair.exe."""

    def __init__(self, options, variants=VARIANTS, folder_length=None, name="chooser.exe"):
        self.top = self.path = tempfile.mkdtemp(prefix="quelm-chooser-")
        if folder_length:
            # Folders of up to 100 characters down to a Windows folder path of folder_length (its backslash
            # included).
            while len(self.windows_path()) + 1 < folder_length:
                self.path = os.path.join(self.path, "d" * min(100, folder_length - len(self.windows_path()) - 2))
            os.makedirs(self.path)
            check(len(self.windows_path()) + 1 == folder_length, "the deep folder has not the length asked for")
        self.chooser = os.path.join(self.path, name)
        shutil.copy(options.chooser, self.chooser)
        for variant in variants:
            os.mkdir(os.path.join(self.path, variant))
            shutil.copy(options.standin, os.path.join(self.path, variant, "QuelmPair.exe"))

    def started(self):
        """For each variant whose stand-in ran: the lines it recorded."""
        runs = {}
        for variant in VARIANTS:
            record = os.path.join(self.path, variant, "started.txt")
            if os.path.exists(record):
                with open(record, encoding="utf-8") as lines:
                    runs[variant] = lines.read().splitlines()
        return runs

    def windows_path(self, *names):
        return "Z:" + os.path.join(self.path, *names).replace("/", "\\")

    def remove(self):
        shutil.rmtree(self.top, ignore_errors=True)


class Run:
    """One chooser run: its process, its exit code and the debug lines it wrote."""

    def __init__(self, harness, layout, locale):
        self.log = tempfile.TemporaryFile(mode="w+", encoding="utf-8", errors="replace")
        env = dict(harness.wine.env, QUELM_WINEDEBUG=DEBUG_CHANNELS, LC_ALL=locale)
        self.process = subprocess.Popen([harness.wine.runner, harness.wine.prefix, layout.chooser], env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.log)
        harness.processes.append(self.process)

    def finish(self, timeout=120):
        code = self.process.wait(timeout=timeout)
        self.log.seek(0)
        lines = self.log.readlines()
        self.log.close()
        self.debug_lines = []
        for line in lines:
            found = re.search(r':(?:debugstr|seh):OutputDebugString[AW] (L?)"(.*)"\s*$', line)
            if found:
                self.debug_lines.append(unescape_wine(found.group(2), found.group(1) == "L"))
        self.message_texts = message_box_texts(lines)
        return code


class Harness:
    def __init__(self, options):
        self.options = options
        self.display = Display()
        self.screen = Screen(self.display)
        self.wine = Wine(options.source, options.prefix, self.display)
        self.processes = []
        self.layouts = []
        self.plugged = None  # not known until the first plug_only

    def prepare_prefix(self):
        # The prefix's desktop must show message boxes on this display: a server started elsewhere goes.
        self.wine.stop_server()
        done = self.wine.run("--init", timeout=900)
        if done.returncode != 0:
            raise Failure(f"the Wine prefix could not be made: {done.stderr}")

    def simctl(self, *args):
        done = self.wine.run(self.options.simctl, *args)
        if done.returncode != 0:
            raise Failure(run_report(done, self.wine.prefix))

    def plug_only(self, *receivers):
        """Exactly these receivers plugged in; what is plugged already stays."""
        for receiver in ALL_RECEIVERS:
            if receiver not in receivers and (self.plugged is None or receiver in self.plugged):
                self.simctl("unplug", *receiver)
        for receiver in receivers:
            if self.plugged is None or receiver not in self.plugged:
                self.simctl("plug", *receiver)
        self.plugged = set(receivers)

    def layout(self, **options):
        layout = Layout(self.options, **options)
        self.layouts.append(layout)
        return layout

    def run(self, layout, locale="C.UTF-8"):
        return Run(self, layout, locale)

    def settle(self):
        """Waits until every program of the prefix has ended, a stand-in that chooser started included."""
        subprocess.run([self.wine.wineserver, "-w"], env=self.wine.env, timeout=120)

    def close_message(self, run, caption, text):
        def shown():
            if run.process.poll() is not None:
                raise Failure(f"chooser ended (exit {run.process.returncode}) without the message {caption!r}")
            return self.screen.windows(name=caption)
        window = wait_for(f"the message box {caption!r}", shown)[0]
        self.screen.keys(window, "Return")
        check(run.finish() == 0, f"chooser's exit code is {run.process.returncode}, not 0")
        # The text is no window's title: Wine's debug output shows it.
        check(run.message_texts == [text], f"the message boxes shown said {run.message_texts!r}")

    def cleanup(self):
        stop_processes(self.processes)
        for layout in self.layouts:
            layout.remove()
        self.wine.stop_server()
        self.display.close()


def expect_started(h, layout, variant, run):
    check(run.finish() == 0, f"chooser's exit code is {run.process.returncode}, not 0")
    check(run.message_texts == [], f"a message box said {run.message_texts!r}")
    h.settle()
    runs = layout.started()
    check(list(runs) == [variant], f"started {sorted(runs)}, expected {variant} alone")
    recorded_path, command_line = runs[variant]
    check(recorded_path.lower() == layout.windows_path(variant, "QuelmPair.exe").lower(),
          f"the stand-in ran as {recorded_path!r}")
    # Started with no parameters: the command line is the program's path alone (perhaps quoted).
    check(command_line.strip().strip('"').lower() == recorded_path.lower(),
          f"the stand-in's command line is {command_line!r}")


def expect_debug_lines(run, found_paths, pair, families):
    lines = run.debug_lines
    check(pair in lines, f"no debug line {pair!r} among {lines!r}")
    check(f"nFlag: {families}\r\n" in lines, f"no debug line 'nFlag: {families}' among {lines!r}")
    check(lines.index(pair) + 1 == lines.index(f"nFlag: {families}\r\n"), "nFlag does not follow the counters")
    finds = [line for line in lines if line.startswith("find: ")]
    check(all(line.endswith("\n") for line in finds), f"a find line without its line end: {finds!r}")
    for prefix in found_paths:
        check(any(line.startswith("find: " + prefix) for line in finds), f"no find line for {prefix!r}: {finds!r}")
    check(lines.index(pair) > max((lines.index(line) for line in finds), default=-1),
          "the counters were written before the census ended")


def case_sunplus_starts_amber24(h):
    h.plug_only(SUNPLUS)
    layout = h.layout()
    run = h.run(layout)
    expect_started(h, layout, "Amber24", run)
    expect_debug_lines(run, collection_paths(*SUNPLUS), pair_line(sun=1, sun2=1), 1)


def case_soc_starts_cobalt(h):
    h.plug_only(SOC)
    layout = h.layout()
    run = h.run(layout)
    expect_started(h, layout, "Cobalt", run)
    expect_debug_lines(run, collection_paths(*SOC), pair_line(soc=2), 1)


def case_entry_starts_flint(h):
    h.plug_only(ENTRY)
    layout = h.layout()
    run = h.run(layout)
    expect_started(h, layout, "Flint", run)
    expect_debug_lines(run, collection_paths(*ENTRY), pair_line(entry=2), 1)


def case_24g_starts_dune24(h):
    h.plug_only(BK24G)
    layout = h.layout()
    run = h.run(layout)
    expect_started(h, layout, "Dune24", run)
    expect_debug_lines(run, collection_paths(*BK24G), pair_line(bk24=2), 1)


def case_two_families_more_than_one_message(h):
    h.plug_only(SUNPLUS, ENTRY)
    layout = h.layout()
    run = h.run(layout)
    h.close_message(run, *MORE_THAN_ONE)
    h.settle()
    check(layout.started() == {}, f"started {sorted(layout.started())} with two families plugged in")
    expect_debug_lines(run, collection_paths(*SUNPLUS) + collection_paths(*ENTRY), pair_line(sun=1, sun2=1, entry=2),
                       2)


def case_none_found_message_in_chinese(h):
    # The system's default language is Chinese (PRC) in a zh_CN locale; the census runs twice, 3 s apart.
    h.plug_only()
    layout = h.layout()
    run = h.run(layout, locale="zh_CN.UTF-8")
    h.close_message(run, *NONE_FOUND_CHINESE)
    h.settle()
    check(layout.started() == {}, f"started {sorted(layout.started())} with no receiver plugged in")
    expect_debug_lines(run, [], pair_line(), 0)


def case_missing_variant_folder_starts_nothing(h):
    h.plug_only(SOC)
    layout = h.layout(variants=("Amber24", "Flint", "Dune24"))
    run = h.run(layout)
    # No message either: a message box would keep chooser from ending.
    check(run.finish(timeout=60) == 0, f"chooser's exit code is {run.process.returncode}, not 0")
    h.settle()
    check(layout.started() == {}, f"started {sorted(layout.started())} without a Cobalt folder")
    check(run.message_texts == [], f"a message box said {run.message_texts!r}")
    expect_debug_lines(run, collection_paths(*SOC), pair_line(soc=2), 1)


def case_own_path_too_long_starts_nothing(h):
    # Its own path does not fit GetModuleFileNameW's 260 characters, though its folder and Flint's path would:
    # a cut path must not be taken for a whole one.
    h.plug_only(ENTRY)
    name = "chooser-" + "n" * 32 + ".exe"
    layout = h.layout(folder_length=260 - len(name) + 5, name=name)
    check(len(layout.windows_path("Flint", "QuelmPair.exe")) <= 259, "Flint's path would not fit either")
    run = h.run(layout)
    check(run.finish(timeout=60) == 0, f"chooser's exit code is {run.process.returncode}, not 0")
    h.settle()
    check(layout.started() == {}, f"started {sorted(layout.started())} from a cut path of its own")
    check(run.message_texts == [], f"a message box said {run.message_texts!r}")
    expect_debug_lines(run, collection_paths(*ENTRY), pair_line(entry=2), 1)


def case_administrator_manifest_and_imports(h):
    with open(h.options.chooser, "rb") as program:
        image = program.read()
    check(b'level="requireAdministrator"' in image, "chooser.exe's manifest does not ask for administrator rights")
    check(image.count(b"requestedExecutionLevel") == 1, "chooser.exe has not exactly one execution level")
    # An elevated program must not import a DLL that is looked for first in its own folder.
    check(b"hid.dll" not in image.lower(), "chooser.exe imports hid.dll")


CASES = [
    case_sunplus_starts_amber24,
    case_soc_starts_cobalt,
    case_entry_starts_flint,
    case_24g_starts_dune24,
    case_two_families_more_than_one_message,
    case_none_found_message_in_chinese,
    case_missing_variant_folder_starts_nothing,
    case_own_path_too_long_starts_nothing,
    case_administrator_manifest_and_imports,
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("chooser", "standin", "simctl", "prefix", "source"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--only", help="run the cases whose names contain this")
    options = parser.parse_args()

    harness = Harness(options)
    try:
        harness.prepare_prefix()
        status = run_cases(CASES, options.only, lambda case: case(harness),
                           after_each=lambda: stop_processes(harness.processes))
        harness.plug_only()
        return status
    finally:
        harness.cleanup()

if __name__ == "__main__":
    sys.exit(main())
