#!/usr/bin/python3
"""A full single write under Wine, from the press of the write button to the success face, against the sum
of the waits the protocol asks of the pacer plus the one-second pause after the block.

QuelmPair.exe runs with the sample model table on a display of its own (Xvfb), with the simulated driver
and one simulated 1BCF:05C2 receiver, and writes the single write page's first selection (the table's last
model) N times in one process. The program times itself (QUELM_WRITE_TIMING, bench/hooks/WriteTiming.h): from
the press reaching the page to the end of the success face's first paint, less the time the question was
open (the operator's time, here the benchmark's keystroke). The waits come from `quelmtool block` for the
same model, which records them as the pacer is asked for them, and the driver's log of every run is
checked against the same block, so a run with a retry is not counted as a plain one.

    bench/write/write_bench.py --runs 9     (from the project's root, after the win64 build)
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "gui"))
from quelm_gui import Display, Failure, Screen, Wine, wait_for  # noqa: E402

WINDOW_SIZE = (486, 360)
FACE_SIZE = (280, 145)
WRITE_TAB = (49, 81)
BUTTON = (386, 98 + 224)
PAUSE_MS = 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--build", default="build/win64")
    parser.add_argument("--prefix", default="build/win64/benchprefix")
    options = parser.parse_args()
    source = os.getcwd()
    simctl = os.path.join(options.build, "simulator", "simctl.exe")
    driver = os.path.join(options.build, "simulator", "qm24msdrv.sys")
    quelmtool = os.path.join(options.build, "quelmtool.exe")

    folder = tempfile.mkdtemp(prefix="quelm-write-")
    shutil.copy(os.path.join(options.build, "QuelmPair.exe"), folder)
    for name in ("QuelmPair.xml", "language.xml"):
        shutil.copy(os.path.join(source, "tools", "samples", name), folder)
    timing_file = os.path.join(folder, "timing.txt")
    model_file = "Z:" + os.path.join(folder, "QuelmPair.xml").replace("/", "\\")
    # The page opens with the table's last model selected.
    with open(os.path.join(folder, "QuelmPair.xml"), encoding="utf-8") as table:
        last_model_id = re.findall(r'<Device\b[^>]*\bid="([0-9A-Fa-f]*)"', table.read())[-1]

    display = Display()
    screen = Screen(display)
    wine = Wine(source, os.path.abspath(options.prefix), display)
    wine.env["QUELM_WRITE_TIMING"] = "Z:" + timing_file.replace("/", "\\")
    process = None

    def run(*args):
        done = wine.run(*args)
        if done.returncode != 0:
            raise Failure(f"{' '.join(args)}: exit {done.returncode} {done.stderr.strip()}")
        return done.stdout

    def windows_of_size(size):
        found = []
        for window in screen.windows(pid=process.pid):
            try:
                if screen.geometry(window)[2:] == size:
                    found.append(window)
            except Failure:
                pass
        return found

    def timed_lines():
        return open(timing_file).read().split("\n")[:-1] if os.path.exists(timing_file) else []

    ratios, times = [], []
    try:
        wine.stop_server()
        for command in ([os.path.join(source, "simulator", "setup-prefix.sh"), wine.prefix, driver],
                        [os.path.join(source, "tools", "wine-cjk-font.sh"), wine.prefix]):
            subprocess.run(command, env=wine.env, check=True, capture_output=True)
        run(simctl, "reset")
        run(simctl, "plug", "1BCF", "05C2")
        process = wine.start(os.path.join(folder, "QuelmPair.exe"))
        window = wait_for("the main window", lambda: windows_of_size(WINDOW_SIZE))[0]
        x, y = screen.geometry(window)[:2]
        screen.click(x + WRITE_TAB[0], y + WRITE_TAB[1])
        for index in range(options.runs):
            run(simctl, "reset")
            serial = int(open(os.path.join(folder, "QuelmPair.xml")).read().split("<RFID>")[1].split("<")[0])
            screen.click(x + BUTTON[0], y + BUTTON[1])
            screen.xdotool("mousemove", "--sync", 2, 2)
            question = wait_for("the question", lambda: screen.windows(pid=process.pid, name="提示"))[0]
            screen.keys(question, "Return")
            face = wait_for("the success face", lambda: windows_of_size(FACE_SIZE))[0]
            line = wait_for("the timing line", lambda: len(timed_lines()) > index and timed_lines()[index])
            screen.keys(face, "Return")
            wait_for("the face to close", lambda: not windows_of_size(FACE_SIZE))

            block = run(quelmtool, "block", model_file, "--id", last_model_id, "--pair", "new", "--serial", str(serial))
            waits = sum(int(entry.split()[1]) for entry in block.splitlines() if entry.startswith("sleep:"))
            sent = [entry for entry in block.splitlines() if entry.startswith(("send:", "recv:"))]
            log = run(simctl, "log").split("\n")
            log = [entry for entry in log if entry.strip()][2:]
            elapsed = float(line.split()[1])
            if log != sent:
                print(f"run {index + 1}: the driver's log differs from the block (a retry?); not counted")
                continue
            times.append(elapsed)
            ratios.append(elapsed / (waits + PAUSE_MS))
            print(f"run {index + 1}: {elapsed:.1f} ms, waits {waits} + {PAUSE_MS} ms, ratio {ratios[-1]:.4f}",
                  flush=True)
    finally:
        if process and process.poll() is None:
            process.kill()
            process.wait()
        wine.run(simctl, "unplug", "1BCF", "05C2")
        wine.stop_server()
        display.close()
        shutil.rmtree(folder, ignore_errors=True)
    if not ratios:
        print("no run counted")
        return 1
    print(f"median of {len(ratios)}: {statistics.median(times):.1f} ms, ratio {statistics.median(ratios):.4f} "
          f"(range {min(ratios):.4f} to {max(ratios):.4f}; target 1.05)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
