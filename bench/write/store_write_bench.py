#!/usr/bin/python3
"""A full single write under Wine with a store configured against the same write without one: what a station of a
line pays on the press path for its store.

Two program folders in one prefix, on one display, with the sample model table: one plain, one with a station file
(written by QuelmStation.exe as the installer writes it) naming a store on a PostgreSQL server that this script
starts (tests/store/pg-server.sh, in the build folder) and stops at the end whatever happens. The two write in
alternating pairs, the pair's first program alternating too; only one QuelmPair runs at a time in a prefix, so each
write is one start of the program: the main window, the write page, the press, Enter on the question, the success
face, its close, the window's close. The program times the write itself (QUELM_WRITE_TIMING, bench/hooks/WriteTiming.h,
as write_bench.py reads it), and every run's driver log is checked against `quelmtool block` for the serial the
record names, so a run with a retry is not counted.

The station's first lease is taken when it first starts (an uncounted warm-up write of each folder), and the next
one in the background when a quarter of it is left: with leases of 100 no counted press waits for the server.

    bench/write/store_write_bench.py --pairs 11     (from the project's root, after the win64 build)
"""
import argparse
import csv
import io
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "gui"))
from quelm_gui import Display, Failure, Screen, Wine, wait_for  # noqa: E402

WINDOW_SIZE = (486, 360)
FACE_SIZE = (280, 145)
WRITE_TAB = (49, 81)
BUTTON = (386, 98 + 224)
CLOSE = (459, 14)
PAUSE_MS = 1000
PSQL = "/usr/lib/postgresql/15/bin/psql"


def braced(value):
    return "{" + value.replace("}", "}}") + "}"


def load():
    with open("/proc/loadavg") as average:
        return float(average.read().split()[0])


class Server:
    """The bench's own PostgreSQL server, through tests/store/pg-server.sh."""

    def __init__(self, source, folder):
        self.script = os.path.join(source, "tests", "store", "pg-server.sh")
        self.folder = os.path.abspath(folder)
        self.env = None

    def start(self):
        subprocess.run(["bash", self.script, "start", self.folder], check=True, capture_output=True, timeout=180)
        with open(os.path.join(self.folder, "store.env"), encoding="utf-8") as env:
            self.env = {key: shlex.split(value)[0] for key, value in
                        (line.rstrip("\n").split("=", 1) for line in env if "=" in line)}
        base = self.env["QUELM_TEST_STORE_SERVER"] + ";Database=quelm"
        self.admin = f"{base};Uid=quelm_admin;Pwd={braced(self.env['QUELM_TEST_STORE_ADMIN_PASSWORD'])}"
        self.station = f"{base};Uid=quelm_station;Pwd={braced(self.env['QUELM_TEST_STORE_STATION_PASSWORD'])}"

    def stop(self):
        subprocess.run(["bash", self.script, "stop", self.folder], capture_output=True, timeout=120)

    def psql(self, sql):
        command = ["runuser", "-u", "postgres", "--"] if os.getuid() == 0 else []
        command += [PSQL, "-h", self.env["QUELM_TEST_STORE_SOCKET_DIR"], "-p", self.env["QUELM_TEST_STORE_PORT"],
                    "-U", "quelm_admin", "-d", "quelm", "-At", "-c", sql]
        done = subprocess.run(command, capture_output=True, text=True, timeout=60)
        if done.returncode != 0:
            raise Failure(f"psql {sql}: {done.stderr.strip()}")
        return done.stdout.split()


def last_record(folder):
    """The production record's last row."""
    with open(os.path.join(folder, "QuelmPair-log.csv"), "rb") as data:
        rows = list(csv.reader(io.StringIO(data.read().decode("utf-8-sig"), newline="")))
    return rows[-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pairs", type=int, default=11)
    parser.add_argument("--lease", type=int, default=100)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds from the window to the press")
    parser.add_argument("--build", default="build/win64")
    parser.add_argument("--prefix", default="build/win64/benchprefix")
    parser.add_argument("--server", default="build/win64/write-bench-server", help="the server's folder")
    options = parser.parse_args()
    source = os.getcwd()
    simctl = os.path.join(options.build, "simulator", "simctl.exe")
    driver = os.path.join(options.build, "simulator", "qm24msdrv.sys")
    quelmtool = os.path.join(options.build, "quelmtool.exe")
    station_tool = os.path.join(options.build, "QuelmStation.exe")

    server = Server(source, options.server)
    # The programs, natively and under Wine (whose odbc32 hands every call to the host's unixODBC), find the
    # driver through the server folder's odbcinst.ini.
    os.environ["ODBCSYSINI"] = server.folder
    os.environ["ODBCINI"] = os.path.join(server.folder, "odbc.ini")

    top = tempfile.mkdtemp(prefix="quelm-store-write-")
    folders = {}
    for kind in ("plain", "store"):
        folders[kind] = os.path.join(top, kind)
        os.mkdir(folders[kind])
        shutil.copy(os.path.join(options.build, "QuelmPair.exe"), folders[kind])
        for name in ("QuelmPair.xml", "language.xml"):
            shutil.copy(os.path.join(source, "tools", "samples", name), folders[kind])
    with open(os.path.join(folders["plain"], "QuelmPair.xml"), encoding="utf-8") as table:
        last_model_id = re.findall(r'<Device\b[^>]*\bid="([0-9A-Fa-f]*)"', table.read())[-1]

    display = Display()
    screen = Screen(display)
    wine = Wine(source, os.path.abspath(options.prefix), display)
    process = None

    def run(*args, env=None):
        done = subprocess.run([wine.runner, wine.prefix, *args], env=env or wine.env, capture_output=True,
                              text=True, timeout=120)
        if done.returncode != 0:
            raise Failure(f"{' '.join(args)}: exit {done.returncode} {done.stdout.strip()} {done.stderr.strip()}")
        return done.stdout

    def windows_path(path):
        return "Z:" + path.replace("/", "\\")

    def timed_lines(timing_file):
        return open(timing_file).read().split("\n")[:-1] if os.path.exists(timing_file) else []

    def write(kind, ready=None):
        """One start of the folder's program and one write (after ready() answers true, when given): the write's
        time in ms (None when the driver's log is not the plain block), its serial and the block's waits."""
        nonlocal process
        folder = folders[kind]
        timing_file = os.path.join(folder, "timing.txt")
        done_before = len(timed_lines(timing_file))
        run(simctl, "reset")
        wine.env["QUELM_WRITE_TIMING"] = windows_path(timing_file)
        process = wine.start(os.path.join(folder, "QuelmPair.exe"))
        window = wait_for("the main window", lambda: screen.window_sized(WINDOW_SIZE, pid=process.pid))
        x, y = screen.geometry(window)[:2]
        if ready:
            wait_for("the program to be ready", ready, timeout=120)
        # A station starts for a shift and is pressed long after: what its start does in the background (its
        # connection to the server, the records a close left unsent) is not the press's. Both kinds wait alike.
        time.sleep(options.settle)
        screen.click(x + WRITE_TAB[0], y + WRITE_TAB[1])
        time.sleep(0.5)
        screen.click(x + BUTTON[0], y + BUTTON[1])
        screen.move_pointer(2, 2)
        question = wait_for("the question", lambda: screen.windows(pid=process.pid, name="提示"))[0]
        screen.keys(question, "Return")
        face = wait_for("the success face", lambda: screen.window_sized(FACE_SIZE, pid=process.pid)
                        or (screen.windows(pid=process.pid, name="QuelmPair") and "message"))
        if face == "message":
            raise Failure(f"{kind}: the program showed a message instead of the success face")
        line = wait_for("the timing line", lambda: len(timed_lines(timing_file)) > done_before
                        and timed_lines(timing_file)[done_before])
        screen.keys(face, "Return")
        wait_for("the face to close", lambda: not screen.window_sized(FACE_SIZE, pid=process.pid))
        screen.click(x + CLOSE[0], y + CLOSE[1])
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        process = None

        record = last_record(folder)
        if record[9] != "done":
            raise Failure(f"{kind}: the record says {record[9]}")
        serial = int(record[5])
        block = run(quelmtool, "block", windows_path(os.path.join(folder, "QuelmPair.xml")), "--id", last_model_id,
                    "--pair", "new", "--serial", str(serial))
        sent = [entry for entry in block.splitlines() if entry.startswith(("send:", "recv:"))]
        log = [entry for entry in run(simctl, "log").split("\n") if entry.strip()][2:]
        if log != sent:
            return None, serial, 0
        waits = sum(int(entry.split()[1]) for entry in block.splitlines() if entry.startswith("sleep:"))
        return float(line.split()[1]), serial, waits

    def lease_in():
        if server.psql("SELECT count(*) FROM quelm.leases") == ["0"]:
            return False
        time.sleep(1)  # the station saves the lease on its disk right after the server's commit
        return True

    times = {"plain": [], "store": []}
    pair_ratios, loads, serials = [], [], {"plain": [], "store": []}
    try:
        server.start()
        print(f"server on port {server.env['QUELM_TEST_STORE_PORT']}, load {load():.2f}", flush=True)
        subprocess.run([wine.runner, wine.prefix, "--init"], env=wine.env, check=True, capture_output=True)
        wine.stop_server()
        # The simulated driver lives as long as the prefix's server: kept up between the program's starts.
        wine.keep_server()
        for command in ([os.path.join(source, "simulator", "setup-prefix.sh"), wine.prefix, driver],
                        [os.path.join(source, "tools", "wine-cjk-font.sh"), wine.prefix]):
            subprocess.run(command, env=wine.env, check=True, capture_output=True)
        run(quelmtool, "store", "init", server.admin, "--start", "2",
            env=dict(wine.env, QUELM_STATION_PASSWORD=server.env["QUELM_TEST_STORE_STATION_PASSWORD"]))
        run(station_tool, "--write", windows_path(os.path.join(folders["store"], "QuelmPair-station.xml")),
            env=dict(wine.env, QUELM_STATION_STORE=server.station, QUELM_STATION_NAME="bench",
                     QUELM_STATION_LEASE=str(options.lease)))
        run(simctl, "plug", "1BCF", "05C2")

        # Warm-up, not counted: the prefix's first start of each, and the station's first lease, which it takes
        # when it first starts; that press waits until the lease is in.
        write("plain")
        write("store", ready=lease_in)

        for index in range(options.pairs):
            order = ("plain", "store") if index % 2 == 0 else ("store", "plain")
            pair = {}
            for kind in order:
                loads.append(load())
                result = write(kind)
                if result[0] is None:
                    print(f"pair {index + 1} {kind}: the driver's log differs from the block (a retry?)",
                          flush=True)
                    break
                elapsed, serial, waits = result
                pair[kind] = elapsed
                serials[kind].append(serial)
                print(f"pair {index + 1} {kind:5}: {elapsed:.1f} ms, serial {serial}, waits {waits} + {PAUSE_MS} ms,"
                      f" ratio to waits {elapsed / (waits + PAUSE_MS):.4f}, load {loads[-1]:.2f}", flush=True)
            if len(pair) != 2:
                print(f"pair {index + 1}: not counted", flush=True)
                continue
            for kind in pair:
                times[kind].append(pair[kind])
            pair_ratios.append(pair["store"] / pair["plain"])

        leases = server.psql("SELECT count(*) FROM quelm.leases")[0]
        wait_for("the station's records in the store",
                 lambda: int(server.psql("SELECT count(*) FROM quelm.records")[0]) >= len(serials["store"]) + 1,
                 timeout=60)
        records = server.psql("SELECT count(*) FROM quelm.records")[0]
    finally:
        if process and process.poll() is None:
            process.kill()
            process.wait()
        try:
            wine.run(simctl, "unplug", "1BCF", "05C2")
        finally:
            wine.stop_server()
            display.close()
            server.stop()
            shutil.rmtree(top, ignore_errors=True)
    if not pair_ratios:
        print("no pair counted")
        return 1
    plain, store = statistics.median(times["plain"]), statistics.median(times["store"])
    print(f"{len(pair_ratios)} pairs; without a store: median {plain:.1f} ms; with a store (leases of "
          f"{options.lease}): median {store:.1f} ms; ratio of the medians {store / plain:.4f}, median of the pairs' "
          f"ratios {statistics.median(pair_ratios):.4f} (range {min(pair_ratios):.4f} to {max(pair_ratios):.4f}; "
          f"target 1.01)")
    print(f"the station's serials {serials['store']}; {leases} lease(s) taken, {records} records in the store; "
          f"load during the runs {min(loads):.2f} to {max(loads):.2f}, median {statistics.median(loads):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
