#!/usr/bin/python3
"""Two stations of one line writing through their real windows against one store on a real PostgreSQL server.

Each station is a Wine prefix of its own with its own simulated receiver, its own copy of QuelmPair.exe and its
station file (written by QuelmStation.exe as the installer writes it), a distinct station name and a lease of
four serials. They write in turn; then the server stops: both go on within the serials they hold, then refuse
with the store's message and leave their driver untouched; the server comes back and both go on. At the end no
serial was written by both receivers (each block checked in its driver's log), and every record of both stations is in the store's
table exactly once. With --short each station writes once with the server up, and the end's checks follow (a quick run
by hand).

The server is the tests' own (tests/store/pg-server.sh, started by ctest's fixture); QUELM_TEST_STORE_DIR
names its folder.
"""
import argparse
import os
import shlex
import subprocess
import sys

from quelm_gui import Failure, record_failure, run_report, wait_for
from test_window import Harness, check
from test_write_pages import RECEIVER_05C2, SUCCEEDED, Writer, file_counter, model_text, records

LEASE = 4


def braced(value):
    return "{" + value.replace("}", "}}") + "}"


class Server:
    def __init__(self, folder, script):
        self.folder, self.script = folder, script
        with open(os.path.join(folder, "store.env"), encoding="utf-8") as env:
            self.env = {key: shlex.split(value)[0] for key, value in
                        (line.rstrip("\n").split("=", 1) for line in env if "=" in line)}
        base = self.env["QUELM_TEST_STORE_SERVER"] + ";Database=quelm_line"
        self.admin = f"{base};Uid=quelm_admin;Pwd={braced(self.env['QUELM_TEST_STORE_ADMIN_PASSWORD'])}"
        self.station = f"{base};Uid=quelm_station;Pwd={braced(self.env['QUELM_TEST_STORE_STATION_PASSWORD'])}"

    def psql(self, sql, database="quelm_line"):
        command = ["runuser", "-u", "postgres", "--"] if os.getuid() == 0 else []
        command += ["/usr/lib/postgresql/15/bin/psql", "-h", self.env["QUELM_TEST_STORE_SOCKET_DIR"], "-p", self.env["QUELM_TEST_STORE_PORT"],
                    "-U", "quelm_admin", "-d", database, "-At", "-c", sql]
        done = subprocess.run(command, capture_output=True, text=True, timeout=60)
        if done.returncode != 0:
            raise Failure(f"psql {sql}: {done.stderr.strip()}")
        return done.stdout.split()

    def control(self, verb):
        done = subprocess.run(["bash", self.script, verb, self.folder], capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise Failure(f"pg-server.sh {verb}: {done.stderr.strip()}")


class Station:
    def __init__(self, name, options, server):
        self.name = name
        prefix_options = argparse.Namespace(**vars(options))
        prefix_options.prefix = f"{options.prefix}-{name}"
        self.h = Harness(prefix_options)
        self.w = Writer(self.h, options.quelmtool)
        self.options, self.server = options, server

    def start(self):
        self.h.prepare_prefix()
        folder = self.h.folder(model=False)
        folder.put("QuelmPair.xml", model_text())
        env = dict(self.h.wine.env, QUELM_STATION_STORE=self.server.station, QUELM_STATION_NAME=self.name,
                   QUELM_STATION_LEASE=str(LEASE))
        done = subprocess.run([self.h.wine.runner, self.h.wine.prefix, self.options.station_tool, "--write",
                               folder.windows_path("QuelmPair-station.xml")], env=env, capture_output=True, text=True,
                              timeout=120)
        check(done.returncode == 0, "QuelmStation --write: " + run_report(done, self.h.wine.prefix))
        self.w.open([RECEIVER_05C2], 0, folder=folder)
        self.serials = []

    def write(self):
        """One write of the first model; True when it was done, False when refused with the store's message."""
        w = self.w
        w.h.simctl("reset")  # a fresh receiver and an empty log, as quelmtool block expects
        w.select(["Q310"])
        w.press()
        w.answer("提示")
        face = wait_for("the success face or a message", lambda: w.face_window() or w.h.screen.windows(
            pid=w.window.process.pid, name="QuelmPair"))
        if isinstance(face, list):
            if self.options.shots:
                w.h.screen.shot().save(os.path.join(self.options.shots, f"{self.name}-refused.png"))
            w.answer("QuelmPair")
            check(w.driver_log() == ["send: COUNT 00", "recv: COUNT 01"], f"a refused write reached the driver: "
                  f"{w.driver_log()}")
            return False
        w.face(SUCCEEDED)
        serial = int(records(w.folder)[-1][5])
        w.close_face(face)
        # The receiver got the block with the serial the record names: the driver's log, request by request.
        w.check_block(["--id", "0310", "--pair", "new"], serial)
        self.serials.append(serial)
        return True

    def stop(self):
        self.w.stop()
        self.h.cleanup()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("program", "simctl", "driver", "prefix", "source", "quelmtool", "station-tool", "server-script"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--shots", help="a folder for screenshots of the refusals, to look at")
    parser.add_argument("--short", action="store_true", help="one write each with the server up, no outage")
    options = parser.parse_args()
    options.notice = options.faceshow = None
    server = Server(os.environ["QUELM_TEST_STORE_DIR"], options.server_script)
    server.psql("DROP DATABASE IF EXISTS quelm_line WITH (FORCE)", database="quelm")
    server.psql("CREATE DATABASE quelm_line", database="quelm")

    stations = [Station(name, options, server) for name in ("line-a", "line-b")]
    server_paused = False
    try:
        first = stations[0]
        done = subprocess.run([first.h.wine.runner, first.h.wine.prefix, options.quelmtool, "store", "init",
                               server.admin, "--start", "1024"], capture_output=True, text=True, timeout=120,
                              env=dict(first.h.wine.env,
                                       QUELM_STATION_PASSWORD=server.env["QUELM_TEST_STORE_STATION_PASSWORD"]))
        check(done.returncode == 0, "store init: " + run_report(done, first.h.wine.prefix))
        for station in stations:
            station.start()
        # In turn, three writes each: the second lease of each is taken ahead, in the background.
        for _ in range(1 if options.short else 3):
            for station in stations:
                check(station.write(), f"{station.name}: a write was refused with the server up")
        if not options.short:
            server.control("pause")
            server_paused = True
            # Each holds what is left of its leases; then it refuses.
            for station in stations:
                done_offline = 0
                while station.write():
                    done_offline += 1
                    check(done_offline <= 2 * LEASE, f"{station.name} wrote {done_offline} serials with no server")
                check(done_offline >= 1, f"{station.name} held no serial when the server stopped")
            server.control("resume")
            server_paused = False
            for station in stations:
                wait_for(f"{station.name} to write again", station.write, timeout=90, step=3)
                check(station.write(), f"{station.name}: the second write after the server came back")

        written = [serial for station in stations for serial in station.serials]
        check(len(written) == len(set(written)),
              "a serial written twice: " + "; ".join(f"{station.name} {station.serials}" for station in stations))
        leased = server.psql("SELECT count(*) FROM quelm.leases")
        print(f"{len(written)} serials written by two stations, {leased[0]} leases", flush=True)
        for station in stations:
            attempts = len(records(station.w.folder))
            wait_for(f"{station.name}'s records in the store", lambda: server.psql(
                f"SELECT count(*) FROM quelm.records WHERE station = '{station.name}'") == [str(attempts)],
                timeout=60)
            sequences = server.psql(f"SELECT sequence FROM quelm.records WHERE station = '{station.name}' "
                                    "ORDER BY sequence")
            check(sequences == [str(n) for n in range(1, attempts + 1)], f"{station.name}'s records: {sequences}")
            check(file_counter(station.w.folder) is not None, "the model file lost its counter")
        print("PASS two stations, one store", flush=True)
        return 0
    except Failure as failure:
        print(f"FAIL {failure}", flush=True)
        record_failure("test_line", str(failure))
        return 1
    finally:
        # A failure during the outage leaves the server stopped: the tests after this one need it back.
        if server_paused:
            try:
                server.control("resume")
            except Failure:
                pass
        for station in stations:
            try:
                station.w.h.simctl("unplug", *RECEIVER_05C2)
            except Failure:
                pass
            station.stop()


if __name__ == "__main__":
    sys.exit(main())
