#!/usr/bin/python3
"""Start-up to the first paint of the main window: QuelmPair.exe against its skinned floor and a bare popup.

The three programs run under Wine on a display of their own (Xvfb), one at a time, in rounds: every round
runs each program once, in every order in turn (six rounds for three programs), so that no program runs twice
in a row (the same program started again at once comes up slower) and each follows each of the others equally
often. One Wine server is kept up for the whole run, and a keeper process holds one hidden window throughout,
so that Wine keeps its desktop process between runs (without a window it ends it, and the next run pays to
start it again).

Each program times itself (QUELM_STARTUP_TIMING): from its creation (GetProcessTimes) and from its entry
point to the end of its first WM_PAINT, so Wine's loader, which takes seconds around a process, is left out.
Prints each program's medians, the ratios of QuelmPair's medians to the floor's and to the bare popup's,
and the medians of the same ratios taken round by round.

    bench/startup/startup_bench.py --rounds 21     (from the project's root, after a release win64 build)
"""
import argparse
import itertools
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "gui"))
from quelm_gui import Display, Wine, wait_for  # noqa: E402

# name: the executable, relative to the build folder
PROGRAMS = {
    "QuelmPair": "QuelmPair.exe",
    "floor": os.path.join("bench", "skinned_floor.exe"),
    "bare": os.path.join("bench", "bare_popup.exe"),
}
HIDDEN_WINDOW = os.path.join("bench", "hidden_window.exe")


def run_once(wine, program, timing_file):
    """Starts the program, waits for its first paint's line, ends it; answers (from creation, from entry)."""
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
    word, since_creation, since_entry = line.split()
    if word != "first-paint":
        raise RuntimeError(f"{program}: unexpected timing line {line!r}")
    return float(since_creation), float(since_entry)


def round_orders(names):
    """Every order of the programs, arranged in a cycle in which no program runs twice in a row across two rounds
    either, from the cycle's end back to its start included: each program comes after each of the others
    equally often over a whole cycle."""
    orders = [list(order) for order in itertools.permutations(names)]

    def extend(cycle, left):
        if not left:
            return cycle if cycle[-1][-1] != cycle[0][0] else None
        for order in left:
            if order[0] != cycle[-1][-1]:
                found = extend(cycle + [order], [other for other in left if other is not order])
                if found:
                    return found
        return None

    return extend(orders[:1], orders[1:]) or orders


def load_average():
    with open("/proc/loadavg") as file:
        return float(file.read().split()[0])


def ratio_line(label, numerator, denominator, medians, rounds):
    """One line: the ratio of the medians from creation and from entry, and the medians of the rounds'
    ratios."""
    parts = []
    for column, what in ((0, "from creation"), (1, "from entry")):
        of_medians = medians[numerator][column] / medians[denominator][column]
        of_rounds = statistics.median(r[numerator][column] / r[denominator][column] for r in rounds)
        parts.append(f"{what} {of_medians:.2f} (rounds' median {of_rounds:.2f})")
    return f"{label:<16} " + ", ".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--build", default="build/win64-release", help="the build folder (a release build)")
    parser.add_argument("--prefix", help="the Wine prefix (default: BUILD/benchprefix)")
    parser.add_argument("--gap", type=float, default=0.5, help="seconds between one run's end and the next start")
    parser.add_argument("--no-hidden-window", action="store_true",
                        help="without the keeper's hidden window (to see what Wine's desktop process costs)")
    parser.add_argument("--same-twice", action="store_true",
                        help="each program twice in a row, in a fixed order; the second run of each is counted")
    parser.add_argument("--raw", help="a file for every run's figures (round, program, from creation, from entry)")
    options = parser.parse_args()
    source = os.getcwd()
    prefix = os.path.abspath(options.prefix or os.path.join(options.build, "benchprefix"))

    folder = tempfile.mkdtemp(prefix="quelm-startup-")
    programs = {}
    for name, path in PROGRAMS.items():
        shutil.copy(os.path.join(options.build, path), folder)
        programs[name] = os.path.join(folder, os.path.basename(path))
    for name in ("QuelmPair.xml", "language.xml"):
        shutil.copy(os.path.join(source, "tools", "samples", name), folder)
    shutil.copy(os.path.join(options.build, HIDDEN_WINDOW), folder)
    timing_file = os.path.join(folder, "timing.txt")
    names = list(programs)
    orders = round_orders(names)

    display = Display()
    wine = Wine(source, prefix, display)
    rounds = []
    loads = []
    keeper = None
    try:
        wine.stop_server()
        subprocess.run([os.path.join(source, "tools", "wine-cjk-font.sh"), wine.prefix], env=wine.env, check=True)
        wine.stop_server()
        # One server for the whole run, so that no run pays for starting it.
        subprocess.run([wine.wineserver, "-p"], env=wine.env, check=True)
        if not options.no_hidden_window:
            keeper = wine.start(os.path.join(folder, os.path.basename(HIDDEN_WINDOW)))
        for name in names:  # a first run of each warms the caches and starts Wine's desktop process
            run_once(wine, programs[name], timing_file)
            time.sleep(options.gap)
        for index in range(options.rounds):
            loads.append(load_average())
            result = {}
            for name in names if options.same_twice else orders[index % len(orders)]:
                for _ in range(2 if options.same_twice else 1):
                    result[name] = run_once(wine, programs[name], timing_file)
                    time.sleep(options.gap)
            rounds.append(result)
            print(f"round {index + 1:>2}: " + "  ".join(f"{name} {result[name][0]:.0f}/{result[name][1]:.0f}"
                                                         for name in names) + f"  (load {loads[-1]:.1f})",
                  flush=True)
    finally:
        if keeper:
            keeper.kill()
            keeper.wait()
        wine.stop_server()
        display.close()
        shutil.rmtree(folder, ignore_errors=True)

    if options.raw:
        with open(options.raw, "w") as raw:
            for index, result in enumerate(rounds):
                for name in names:
                    raw.write(f"{index + 1} {name} {result[name][0]:.3f} {result[name][1]:.3f}\n")

    order = "each program twice in a row, the second counted" if options.same_twice else "orders in turn"
    keeping = "without" if options.no_hidden_window else "with"
    print(f"\n{len(rounds)} rounds, {order}, {keeping} the hidden window, {options.gap} s apart; load"
          f" {min(loads):.1f} to {max(loads):.1f} (median {statistics.median(loads):.1f})")
    print("milliseconds to the end of the first paint, medians (min-max)")
    print(f"{'program':<10} {'from creation':>22} {'from entry':>22} {'creation to entry':>18}")
    medians = {}
    for name in names:
        creation = [r[name][0] for r in rounds]
        entry = [r[name][1] for r in rounds]
        before_entry = [r[name][0] - r[name][1] for r in rounds]
        medians[name] = (statistics.median(creation), statistics.median(entry))
        print(f"{name:<10} {medians[name][0]:>8.0f} ({min(creation):>4.0f}-{max(creation):<4.0f})"
              f" {medians[name][1]:>8.0f} ({min(entry):>4.0f}-{max(entry):<4.0f})"
              f" {statistics.median(before_entry):>18.0f}")
    print(ratio_line("QuelmPair/floor", "QuelmPair", "floor", medians, rounds) + "   target at most 1.15")
    print(ratio_line("QuelmPair/bare", "QuelmPair", "bare", medians, rounds))
    print(ratio_line("floor/bare", "floor", "bare", medians, rounds))


if __name__ == "__main__":
    main()
