#!/usr/bin/python3
"""Start-up to the first paint of the main window: QuelmPair.exe against a bare popup of the same size.

Both run under Wine on a display of their own (Xvfb), alternately, N times each, with one Wine server
kept up for the whole run. Each program times itself (QUELM_STARTUP_TIMING): from its creation
(GetProcessTimes) and from its entry point to the end of its first WM_PAINT, so Wine's loader, which takes
seconds around a process, is left out. Prints the medians and their ratio.

    bench/startup/startup_bench.py --runs 15     (from the project's root, after the win64 build)
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "gui"))
from quelm_gui import Display, Wine, wait_for  # noqa: E402


def run_once(wine, program, timing_file):
    if os.path.exists(timing_file):
        os.remove(timing_file)
    wine.env["QUELM_STARTUP_TIMING"] = "Z:" + timing_file.replace("/", "\\")
    process = wine.start(program)
    try:
        line = wait_for(f"the first paint of {os.path.basename(program)}",
                        lambda: os.path.exists(timing_file) and open(timing_file).read().strip(), timeout=120)
    finally:
        process.kill()
        process.wait()
    _, since_creation, since_entry = line.split()
    return float(since_creation), float(since_entry)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--build", default="build/win64")
    parser.add_argument("--prefix", default="build/win64/benchprefix")
    options = parser.parse_args()
    source = os.getcwd()

    folder = tempfile.mkdtemp(prefix="quelm-startup-")
    shutil.copy(os.path.join(options.build, "QuelmPair.exe"), folder)
    for name in ("QuelmPair.xml", "language.xml"):
        shutil.copy(os.path.join(source, "tools", "samples", name), folder)
    shutil.copy(os.path.join(options.build, "bench", "bare_popup.exe"), folder)
    programs = {"QuelmPair": os.path.join(folder, "QuelmPair.exe"), "bare": os.path.join(folder, "bare_popup.exe")}
    timing_file = os.path.join(folder, "timing.txt")

    display = Display()
    wine = Wine(source, os.path.abspath(options.prefix), display)
    results = {name: [] for name in programs}
    try:
        wine.stop_server()
        subprocess.run([os.path.join(source, "tools", "wine-cjk-font.sh"), wine.prefix], env=wine.env, check=True)
        wine.stop_server()
        # One server for the whole run, so that no run pays for starting it.
        subprocess.run([wine.wineserver, "-p"], env=wine.env, check=True)
        for name, program in programs.items():  # a first run of each warms the caches
            run_once(wine, program, timing_file)
        for _ in range(options.runs):
            for name, program in programs.items():
                results[name].append(run_once(wine, program, timing_file))
                time.sleep(0.5)
    finally:
        wine.stop_server()
        display.close()
        shutil.rmtree(folder, ignore_errors=True)

    print(f"{options.runs} runs each, alternating; milliseconds to the end of the first paint")
    print(f"{'program':<10} {'from creation: median (min-max)':>34} {'from entry: median':>20}")
    medians = {}
    for name, values in results.items():
        creation = [value[0] for value in values]
        entry = [value[1] for value in values]
        medians[name] = (statistics.median(creation), statistics.median(entry))
        print(f"{name:<10} {medians[name][0]:>18.0f} ({min(creation):.0f}-{max(creation):.0f})"
              f" {medians[name][1]:>20.0f}")
    pair_ratios = [q[0] / b[0] for q, b in zip(results["QuelmPair"], results["bare"])]
    print(f"ratio of medians, from creation: {medians['QuelmPair'][0] / medians['bare'][0]:.2f}"
          f" (median of the pairs' ratios {statistics.median(pair_ratios):.2f}; target at most 1.3)")
    print(f"ratio of medians, from entry:    {medians['QuelmPair'][1] / medians['bare'][1]:.2f}")


if __name__ == "__main__":
    main()
