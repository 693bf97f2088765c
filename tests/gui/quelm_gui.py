"""Driving the real QuelmPair.exe under Wine on a display of its own, from outside, as an operator would.

Xvfb gives the display (no window manager: windows get the keyboard with `xdotool windowfocus`), Wine runs
the program from a folder of its own with the data files beside it, xdotool finds windows, clicks and types,
and ImageMagick's `import` takes screenshots, which are compared with crops of the skin's own pictures.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

from PIL import Image, ImageChops

# The skin's geometry, which the pictures are drawn from and the program is built with; the tests import it
# as skin_layout once this module has been imported.
sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tools", "skin"))
import skin_layout as L  # noqa: E402


class Failure(AssertionError):
    pass


def wait_for(what, condition, timeout=60.0, step=0.2):
    """Polls condition until it answers something true; fails naming what was awaited."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(step)


def stop_processes(processes):
    """Kills the processes that still run and empties the list."""
    for process in processes:
        if process.poll() is None:
            process.kill()
            process.wait()
    processes.clear()


# Displays open now: a failure saves a screenshot of each.
_open_displays = []


def failure_folder():
    """Where failures leave their screenshots and reports: QUELM_TEST_FAILURES (ctest sets it to a folder of the
    build), else a folder in the system's temporary folder."""
    folder = os.environ.get("QUELM_TEST_FAILURES") or os.path.join(tempfile.gettempdir(), "quelm-test-failures")
    os.makedirs(folder, exist_ok=True)
    return folder


def processes_beside():
    """The machine's load and its busiest processes: what ran beside a failure."""
    with open("/proc/loadavg", encoding="ascii") as load:
        average = load.read().split()[:3]
    listing = subprocess.run(["ps", "-eo", "pid,ppid,etimes,pcpu,rss,args", "--sort=-pcpu", "--cols", "160"],
                             capture_output=True, text=True).stdout.splitlines()
    return "load average " + " ".join(average) + "\n" + "\n".join(listing[:16])


def record_failure(name, details=""):
    """Keeps what is needed to find a failure's cause: a screenshot of every open display at this moment and a
    report of what ran beside it, in failure_folder(). Returns the report's path."""
    folder = failure_folder()
    stem = os.path.join(folder, time.strftime("%H%M%S-") + re.sub(r"[^A-Za-z0-9_.-]+", "_", name))
    lines = [f"{name} failed at {time.strftime('%Y-%m-%d %H:%M:%S')}", details]
    if "load average" not in details:  # a run_report has it already
        lines.append(processes_beside())
    for index, display in enumerate(list(_open_displays)):
        shot = f"{stem}-display{index}.png"
        try:
            Screen(display).shot().save(shot)
            lines.append(f"screenshot of display {display.name}: {shot}")
        except (OSError, subprocess.CalledProcessError) as error:
            lines.append(f"no screenshot of display {display.name}: {error}")
    report = stem + ".txt"
    with open(report, "w", encoding="utf-8") as out:
        out.write("\n".join(line for line in lines if line) + "\n")
    print(f"failure record: {report}", flush=True)
    return report


def run_report(done, prefix):
    """A Wine program's run as a failure message: its command, exit status, output, prefix, and what ran beside."""
    def tail(text):
        text = (text or "").strip()
        return text[-1500:] if text else "(nothing)"
    command = " ".join(os.path.basename(arg) if i == 0 else arg for i, arg in enumerate(done.args[2:]))
    return (f"{command}: exit {done.returncode} in the Wine prefix {prefix}\nstdout: {tail(done.stdout)}\n"
            f"stderr: {tail(done.stderr)}\n{processes_beside()}")


def run_cases(cases, only, run, before_each=None, after_each=None, after_failure=None):
    """Runs the cases (functions named case_..., or (name, function) pairs) whose names contain `only`, all
    without it, each through run(case), with before_each and after_each around it and after_failure after a
    case that failed (by Failure, an assertion or a timeout). Prints PASS or FAIL for each case and a summary;
    returns the exit status, 1 when a case failed."""
    failed = []
    ran = 0
    for entry in cases:
        name, case = entry if isinstance(entry, tuple) else (entry.__name__.removeprefix("case_"), entry)
        if only and only not in name:
            continue
        ran += 1
        try:
            if before_each:
                before_each()
            run(case)
            print(f"PASS {name}", flush=True)
        except (Failure, AssertionError, subprocess.TimeoutExpired) as failure:
            failed.append(name)
            print(f"FAIL {name}: {failure}", flush=True)
            traceback.print_exc(limit=3)
            record_failure(f"{os.path.basename(sys.argv[0]).removesuffix('.py')}.{name}", str(failure))
            if after_failure:
                after_failure()
        finally:
            if after_each:
                after_each()
    # A selection that names no case (one renamed since) would pass having tested nothing.
    if not ran:
        print(f"FAIL no case's name contains {only!r}", flush=True)
        return 1
    print(f"{len(failed)} failed: {', '.join(failed)}" if failed else "all passed")
    return 1 if failed else 0


class Display:
    """An Xvfb server of our own."""

    def __init__(self, width=1024, height=768):
        self.width, self.height = width, height
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.name = ":" + number
        _open_displays.append(self)

    def close(self):
        if self in _open_displays:
            _open_displays.remove(self)
        self.server.terminate()
        self.server.wait(timeout=30)


class Wine:
    """Programs in one Wine prefix, on the display."""

    def __init__(self, source, prefix, display):
        self.runner = os.path.join(source, "tools", "wine-run.sh")
        self.prefix = prefix
        self.env = dict(os.environ, DISPLAY=display.name, WINEPREFIX=prefix, LC_ALL="C.UTF-8")
        wine = os.environ.get("QUELM_WINE", "/usr/lib/wine/wine64")
        self.wineserver = os.path.join(os.path.dirname(wine), "wineserver")

    def run(self, *args, timeout=120):
        return subprocess.run([self.runner, self.prefix, *args], env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def start(self, *args, debug_channels=None, stdin=None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL):
        """Starts a program; debug_channels (WINEDEBUG's syntax) has Wine write those channels to stderr."""
        env = dict(self.env, QUELM_WINEDEBUG=debug_channels) if debug_channels else self.env
        return subprocess.Popen([self.runner, self.prefix, *args], env=env, stdin=stdin, stdout=stdout, stderr=stderr)

    def stop_server(self):
        subprocess.run([self.wineserver, "-k"], env=self.env, stderr=subprocess.DEVNULL)
        subprocess.run([self.wineserver, "-w"], env=self.env, stderr=subprocess.DEVNULL)

    def keep_server(self):
        """Starts the prefix's server for good (until stop_server), where it would end with the last program:
        the simulated driver, loaded at the server's start, then keeps its registers, faults and log while no
        program runs. Called with no server running."""
        # Its output goes nowhere: the server keeps it open for good, and a pipe would never end.
        done = subprocess.run([self.wineserver, "-p"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        if done.returncode != 0:
            raise Failure(f"wineserver -p: exit {done.returncode} (a server of the prefix still running?)")


class Screen:
    """xdotool and screenshots on the display."""

    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display.name)

    def xdotool(self, *args, check=True):
        done = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True)
        if check and done.returncode != 0:
            raise Failure(f"xdotool {' '.join(map(str, args))} failed: {done.stderr.strip()}")
        return done.stdout

    def windows(self, pid=None, name=None):
        """Visible top-level windows, of a process (its Unix pid) or by exact name."""
        # Every condition must hold (xdotool's default is any), and a search names at least one.
        args = ["search", "--all", "--onlyvisible"]
        if pid is not None:
            args += ["--pid", pid]
        args += ["--name", "^" + _regex_escape(name) + "$" if name is not None else ""]
        found = self.xdotool(*args, check=False)
        return [int(line) for line in found.split()]

    def geometry(self, window):
        fields = {}
        for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            fields[key] = int(value)
        return fields["X"], fields["Y"], fields["WIDTH"], fields["HEIGHT"]

    def name(self, window):
        return self.xdotool("getwindowname", window).rstrip("\n")

    def window_sized(self, size, pid=None):
        """The first visible top-level window of this size (of a process, when given), or None."""
        for window in self.windows(pid=pid):
            try:
                if self.geometry(window)[2:] == tuple(size):
                    return window
            except Failure:
                pass  # a window that went meanwhile
        return None

    def pointer(self):
        fields = dict(line.split("=", 1) for line in self.xdotool("getmouselocation", "--shell").split())
        return int(fields["X"]), int(fields["Y"])

    def move_pointer(self, x, y):
        """The pointer there, once it is: `mousemove --sync` to where it already is waits some 15 s for a motion
        that never comes."""
        if self.pointer() != (x, y):
            self.xdotool("mousemove", "--sync", x, y)

    def click(self, x, y):
        self.move_pointer(x, y)
        self.xdotool("click", 1)

    def double_click(self, x, y):
        # Well inside the system's double-click time (500 ms), at one point.
        self.xdotool("mousemove", "--sync", x, y, "click", "--repeat", 2, "--delay", 80, 1)

    def drag(self, x, y, dx, dy, steps=8):
        self.xdotool("mousemove", "--sync", x, y, "mousedown", 1)
        for k in range(1, steps + 1):
            self.xdotool("mousemove", "--sync", x + dx * k // steps, y + dy * k // steps)
            time.sleep(0.05)
        self.xdotool("mouseup", 1)

    def keys(self, window, *keys):
        self.xdotool("windowfocus", "--sync", window)
        for key in keys:
            self.xdotool("key", "--window", window, key)

    def shot(self):
        png = subprocess.run(["import", "-window", "root", "png:-"], env=self.env, capture_output=True, check=True)
        with tempfile.SpooledTemporaryFile() as data:
            data.write(png.stdout)
            data.seek(0)
            return Image.open(data).convert("RGB")


def unescape_wine(text, wide):
    """A string as Wine's debug output shows it, back to its characters: \\n \\r \\t \\\\ \\" and, for other
    characters, \\xHH in a narrow string or \\HHHH in a wide one."""
    code = r"[0-9a-fA-F]{4}" if wide else r"x[0-9a-fA-F]{2}"
    simple = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}

    def replace(match):
        escape = match.group(1)
        return simple[escape] if escape in simple else chr(int(escape.lstrip("x"), 16))
    return re.sub(r'\\(' + code + r'|[nrt\\"])', replace, text)


# The channel that shows a message box's text (MSGBOX_OnInit), which is no window's title.
MESSAGE_BOX_CHANNEL = "+msgbox"


def message_box_texts(lines):
    """The texts of the message boxes that Wine's debug output (channel msgbox) shows, in order."""
    texts = []
    for line in lines:
        # Wine cuts a long text and marks the cut with "..." after the closing quote.
        found = re.search(r':msgbox:MSGBOX_OnInit (L?)"(.*)"(?:\.\.\.)?\s*$', line)
        if found:
            texts.append(unescape_wine(found.group(2), found.group(1) == "L"))
    return texts


def _regex_escape(text):
    return "".join("\\" + c if c in r".^$*+?()[]{}|\\" else c for c in text)


class Skin:
    """The skin's pictures, as the program draws them."""

    def __init__(self, source):
        self.folder = os.path.join(source, "skin", "png")

    def picture(self, number):
        return Image.open(os.path.join(self.folder, f"{number}.png"))

    def crop(self, number, x, y, width, height):
        return self.picture(number).convert("RGB").crop((x, y, x + width, y + height))

    def body(self, number):
        """A page picture without the tab strip that its top rows repeat."""
        whole = self.picture(number).convert("RGB")
        return whole.crop((0, L.STRIP_HEIGHT, whole.width, whole.height))

    def over(self, base, number, x, y):
        """The picture drawn with its transparency at (x, y) over a copy of base."""
        result = base.convert("RGBA")
        result.alpha_composite(self.picture(number).convert("RGBA"), (x, y))
        return result.convert("RGB")


def differing_pixels(actual, expected, tolerance=3):
    """Pixels whose colour differs by more than tolerance in a channel (blending rounds differently)."""
    if actual.size != expected.size:
        raise Failure(f"sizes differ: {actual.size} and {expected.size}")
    difference = ImageChops.difference(actual.convert("RGB"), expected.convert("RGB"))
    mask = difference.point(lambda level: 255 if level > tolerance else 0).convert("L")
    return sum(1 for value in mask.getdata() if value)


class ProgramFolder:
    """A folder holding a copy of QuelmPair.exe and the data files a case gives it."""

    def __init__(self, program):
        self.path = tempfile.mkdtemp(prefix="quelm-gui-")
        self.exe = os.path.join(self.path, "QuelmPair.exe")
        shutil.copy(program, self.exe)

    def put(self, name, text=None, copy_of=None):
        target = os.path.join(self.path, name)
        if copy_of:
            shutil.copy(copy_of, target)
        else:
            with open(target, "w", encoding="utf-8") as out:
                out.write(text)

    def read(self, name):
        path = os.path.join(self.path, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as data:
            return data.read()

    def exists(self, name):
        return os.path.exists(os.path.join(self.path, name))

    def windows_path(self, name=""):
        return "Z:" + os.path.join(self.path, name).replace("/", "\\")

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)
