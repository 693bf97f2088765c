#!/usr/bin/python3
"""The installer under Wine, as a factory's administrator and operator would use it.

A silent install into Program Files; the installed files, the uninstall entry, the Start-menu shortcut and the
access rights it asks for; QuelmPair started through the shortcut's target with a simulated receiver plugged
in, writing its counter into the installed model table when it closes; an install over that one keeping the
operator's model table and production record; a station's install with /STORE= writing its station file
through QuelmStation.exe (the password sealed, on no command line), an install without it keeping the file and
the uninstall removing it, and station switches that cannot be used failing the install before anything is
written; an install by hand over an earlier one, which asks for the language again, in the system's language,
with the earlier choice as the answer, shows our side panel on its welcome and finish pages and starts chooser
from the finish page; a silent uninstall leaving nothing of ours but those two; and the installer's language,
with its texts and help, following the system's.

Wine's icacls changes nothing and says so on its fixme channel, with its command line: the rights are checked
as the commands the installer runs, not as the ACLs Windows would hold afterwards.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui"))
from PIL import Image, ImageChops  # noqa: E402
from quelm_gui import Display, Failure, Screen, record_failure, wait_for  # noqa: E402

INSTALL_DIR = r"C:\Program Files\QuelmPair"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QuelmPair"
PRODUCT_KEY = r"HKLM\Software\QuelmPair"
SHORTCUT = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\QuelmPair.lnk"
OPERATOR_DATA = ["Amber24/QuelmPair-log.csv", "Amber24/QuelmPair.xml"]
PROGRAM_FILES = ["Amber24/QuelmPair.exe", "Amber24/QuelmStation.exe", "Amber24/help.chm", "Amber24/language.xml"]
STATION_FILE = "Amber24/QuelmPair-station.xml"
# A password with the characters a connection string braces and doubles, a switch's value ends at, and a space.
STATION_PASSWORD = "s3c;r}e{t/x y"
STATION_STORE = ("Driver={PostgreSQL Unicode(x64)};Server=db1;Port=5432;Database=line;Uid=quelm_station;"
                 "Pwd={s3c;r}}e{t/x y}")
USERS, ADMINISTRATORS, SYSTEM = "*S-1-5-32-545", "*S-1-5-32-544", "*S-1-5-18"
WINDOW_SIZE = (486, 360)
CLOSE_BUTTON = (459, 14)
WRITE_TAB = (49, 81)
WRITE_BUTTON = (386, 98 + 224)
FACE_SIZE = (280, 145)
RECEIVER = ("1BCF", "0501")
OPERATOR_LINE = b"2026-01-05 08:00:00,LINE-7,2.4G,Q310 (0310),1024,2026-01-05,new,1BCF:0501,done\r\n"
# The language question's title in the system's language, and the wizard's in the language chosen.
LANGUAGE_QUESTION = {"C.UTF-8": "Installer Language", "zh_CN.UTF-8": "安装语言"}
WIZARD_CHINESE = "QuelmPair 安装"
# chooser's message when it finds no receiver, on a system in English.
CHOOSER_NONE_FOUND = "Tips"
# The side panel as shown against the picture: blocks of about 8 x 8 of its pixels, and the largest difference
# of a block's mean in any channel. The stretched picture stays within 20; the uninstaller's panel, which differs
# only in the receiver's colour and a line of text, reaches 97.
PANEL_GRID = (20, 39)
PANEL_TOLERANCE = 40


def check(condition, message):
    if not condition:
        raise Failure(message)


def shortcut_target(data):
    """The local path a shell link (.lnk) points to, from its link information."""
    check(data[:4] == b"\x4c\0\0\0", "the shortcut is not a shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    offset = 0x4C
    if flags & 0x01:  # HasLinkTargetIDList
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    check(flags & 0x02, "the shortcut has no link information")  # HasLinkInfo
    header_size, info_flags = struct.unpack_from("<II", data, offset + 4)
    check(info_flags & 0x01, "the shortcut's target is not a local path")  # VolumeIDAndLocalBasePath
    if header_size >= 0x24:
        start = offset + struct.unpack_from("<I", data, offset + 0x1C)[0]
        end = start
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[start:end].decode("utf-16-le")
    start = offset + struct.unpack_from("<I", data, offset + 0x10)[0]
    return data[start:data.index(b"\0", start)].decode("mbcs" if os.name == "nt" else "latin-1")


class Prefix:
    """The test's own Wine prefix, with the simulated receiver's driver, on the test's display."""

    def __init__(self, options, display):
        self.options = options
        self.path = options.prefix
        self.runner = os.path.join(options.source, "tools", "wine-run.sh")
        # No menu entries on this machine for the shortcuts the installer makes.
        self.env = dict(os.environ, DISPLAY=display.name, WINEPREFIX=self.path, LC_ALL="C.UTF-8",
                        WINEDLLOVERRIDES="winemenubuilder.exe=d")
        self.wineserver = os.path.join(os.path.dirname(os.environ.get("QUELM_WINE", "/usr/lib/wine/wine64")),
                                       "wineserver")

    def unix(self, windows_path):
        check(windows_path[:3].upper() == "C:\\", f"{windows_path} is not on drive C:")
        return os.path.join(self.path, "drive_c", *windows_path[3:].split("\\"))

    def run(self, *args, locale="C.UTF-8", debug=None, timeout=300, extra_env=None):
        env = dict(self.env, LC_ALL=locale, **(extra_env or {}))
        if debug:
            env["QUELM_WINEDEBUG"] = debug
        return subprocess.run([self.runner, self.path, *args], env=env, capture_output=True, text=True,
                              errors="replace", timeout=timeout)

    def start(self, *args, locale="C.UTF-8"):
        return subprocess.Popen([self.runner, self.path, *args], env=dict(self.env, LC_ALL=locale),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop_server(self):
        subprocess.run([self.wineserver, "-k"], env=self.env, stderr=subprocess.DEVNULL)
        subprocess.run([self.wineserver, "-w"], env=self.env, stderr=subprocess.DEVNULL)

    def prepare(self):
        self.stop_server()
        done = subprocess.run([os.path.join(self.options.source, "simulator", "setup-prefix.sh"), self.path,
                               self.options.driver], env=self.env, capture_output=True, text=True, timeout=900)
        check(done.returncode == 0, f"setup-prefix.sh failed: {done.stderr}")
        # Chinese in the dialogs' face on a system in English too, as Windows' font links give it.
        done = subprocess.run([os.path.join(self.options.source, "tools", "wine-cjk-font.sh"), self.path],
                              env=self.env, capture_output=True, text=True, timeout=300)
        check(done.returncode == 0, f"wine-cjk-font.sh failed: {done.stderr}")
        # What an earlier run left.
        shutil.rmtree(self.unix(INSTALL_DIR), ignore_errors=True)
        if os.path.exists(self.unix(SHORTCUT)):
            os.remove(self.unix(SHORTCUT))
        for key in (UNINSTALL_KEY, PRODUCT_KEY):
            self.run("reg", "delete", key, "/f")

    def running(self, program):
        """Whether a Windows program of that file name runs in this prefix: its Wine process on this machine."""
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as file:
                    command = file.read()
                with open(f"/proc/{pid}/environ", "rb") as file:
                    environment = file.read().split(b"\0")
            except OSError:
                continue  # gone meanwhile, or not ours to read
            if program.lower().encode() in command.lower() and \
                    b"WINEPREFIX=" + os.fsencode(os.path.realpath(self.path)) in environment:
                return True
        return False

    def simctl(self, *args):
        done = self.run(self.options.simctl, *args)
        check(done.returncode == 0, f"simctl {' '.join(args)}: exit {done.returncode} {done.stderr.strip()}")

    def registry(self, key):
        """The values of a registry key, or None when there is no such key."""
        done = self.run("reg", "query", key)
        if done.returncode != 0:
            return None
        values = {}
        for line in done.stdout.splitlines():
            match = re.match(r"^\s+(\S+)\s+(REG_\w+)\s+(.*)$", line)
            if match:
                values[match.group(1)] = match.group(3).strip()
        return values


class Installation:
    """What is in the install folder, seen from Linux."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.folder = prefix.unix(INSTALL_DIR)

    def files(self):
        found = []
        for folder, _, names in os.walk(self.folder):
            for name in names:
                found.append(os.path.relpath(os.path.join(folder, name), self.folder).replace(os.sep, "/"))
        return sorted(found)

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as file:
            return file.read()

    def write(self, name, data):
        with open(os.path.join(self.folder, name), "wb") as file:
            file.write(data)


class Harness:
    def __init__(self, options):
        self.options = options
        self.display = Display()
        self.screen = Screen(self.display)
        self.prefix = Prefix(options, self.display)
        self.installed = Installation(self.prefix)
        self.samples = os.path.join(options.source, "tools", "samples")
        self.chooser = os.path.exists(os.path.join(options.layout, "chooser.exe"))
        self.processes = []

    def sample(self, name):
        with open(os.path.join(self.samples, name), "rb") as file:
            return file.read()

    def layout(self, name):
        with open(os.path.join(self.options.layout, name), "rb") as file:
            return file.read()

    def install(self, locale="C.UTF-8", expect_exit=0):
        """A silent install; the icacls command lines it ran."""
        done = self.prefix.run(self.options.setup, "/S", locale=locale, debug="fixme-all,fixme+icacls")
        check(done.returncode == expect_exit,
              f"the installer exited with {done.returncode}, not {expect_exit}: {done.stderr[-2000:]}")
        return [line.split("stub: ", 1)[1] for line in done.stderr.splitlines() if "fixme:icacls:main stub:" in line]

    def install_with_switches(self, switches, expect_exit=0):
        """A silent install from a batch file, as IT scripts one: the command line reaches the installer as typed.
        The icacls command lines it ran, and the command lines of every process it started."""
        setup = "Z:" + os.path.abspath(self.options.setup).replace("/", "\\")
        batch = self.prefix.unix(r"C:\install-station.bat")
        with open(batch, "w", newline="\r\n") as file:
            file.write(f'@"{setup}" /S {switches}\n@exit /b %errorlevel%\n')
        done = self.prefix.run("cmd", "/c", r"C:\install-station.bat", debug="fixme-all,fixme+icacls,trace+process")
        os.remove(batch)
        check(done.returncode == expect_exit,
              f"the installer exited with {done.returncode}, not {expect_exit}: {done.stderr[-2000:]}")
        icacls = [line.split("stub: ", 1)[1] for line in done.stderr.splitlines() if "fixme:icacls:main stub:" in line]
        started = re.findall(r'trace:process:CreateProcessInternalW app .* cmdline L"(.*)"$', done.stderr, re.M)
        # After the installer's own start, which holds the switches as typed.
        at = next((k for k, line in enumerate(started) if os.path.basename(self.options.setup) in line), None)
        check(at is not None, f"no installer start among {started}")
        return icacls, started[at + 1:], done.stdout

    def uninstall(self):
        uninstaller = INSTALL_DIR + r"\uninstall.exe"
        done = self.prefix.run(uninstaller, "/S")
        check(done.returncode == 0, f"the uninstaller exited with {done.returncode}")
        # It hands over to a copy of itself outside the folder, which removes it; the uninstall entry goes last.
        wait_for("the uninstaller's copy to finish",
                 lambda: not os.path.exists(self.prefix.unix(uninstaller))
                 and self.prefix.registry(UNINSTALL_KEY) is None, timeout=180, step=1)

    def save_shot(self, name):
        if self.options.shots:
            os.makedirs(self.options.shots, exist_ok=True)
            self.screen.shot().save(os.path.join(self.options.shots, f"installer-{name}.png"))

    def cleanup(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.prefix.stop_server()
        self.display.close()


def expected_files(h):
    return sorted(OPERATOR_DATA + PROGRAM_FILES + ["uninstall.exe"] + (["chooser.exe"] if h.chooser else []))


def check_acl_commands(commands, station_file=False):
    """The installer's icacls runs, each as its arguments after the program's path."""
    folder, program_folder = INSTALL_DIR, INSTALL_DIR + "\\Amber24"
    expected = [
        [folder, "/inheritance:r", "/grant:r", f"{SYSTEM}:(OI)(CI)F", f"{ADMINISTRATORS}:(OI)(CI)F",
         f"{USERS}:(OI)(CI)RX"],
        [program_folder + "\\QuelmPair.xml", "/grant", f"{USERS}:M"],
        [program_folder + "\\QuelmPair-log.csv", "/grant", f"{USERS}:M"],
    ]
    if station_file:
        # Administrators and SYSTEM alone: the file holds the store's password, sealed for the computer.
        expected.append([program_folder + "\\QuelmPair-station.xml", "/inheritance:r", "/grant:r", f"{SYSTEM}:F",
                         f"{ADMINISTRATORS}:F"])
    runs = []
    for command in commands:
        # Wine prints each argument quoted, with its backslashes doubled.
        arguments = [re.sub(r"\\(.)", r"\1", argument) for argument in re.findall(r'"((?:[^"\\]|\\.)*)"', command)]
        check(arguments and arguments[0].lower().endswith("\\icacls.exe"), f"not an icacls run: {command}")
        runs.append(arguments[1:])
    check(runs == expected, f"the installer ran icacls with {runs}, not {expected}")


def case_unusable_station_switches(h):
    # Refused before anything is written: no install folder, no uninstall entry.
    for switches in (f'/STORE="{STATION_STORE}" /LEASE=0', f'/STORE="{STATION_STORE}" /LEASE=32767',
                     f'/STORE="{STATION_STORE}" /LEASE=1x', "/STATION=LINE1-03", "/STORE="):
        h.install_with_switches(switches, expect_exit=2)
        check(not os.path.exists(h.installed.folder), f"an install with {switches} wrote {h.installed.files()}")
        check(h.prefix.registry(UNINSTALL_KEY) is None, f"an install with {switches} made an uninstall entry")


def check_station(h, expected_store, station, lease):
    """QuelmStation --check reads the file as QuelmPair does: the store it gives back, its station and lease."""
    program = INSTALL_DIR + r"\Amber24\QuelmStation.exe"
    done = h.prefix.run(program, "--check", extra_env={"QUELM_STATION_STORE": expected_store})
    check(STATION_PASSWORD not in done.stdout + done.stderr, "QuelmStation --check showed the password")
    check(f"station {station}, lease {lease}," in done.stdout, f"QuelmStation --check gave {done.stdout!r}")
    return done.returncode


def case_install_a_station(h):
    before = {name: h.installed.read(name) for name in OPERATOR_DATA}
    icacls, started, output = h.install_with_switches(f'/STORE="{STATION_STORE}" /STATION=LINE1-03 /LEASE=250')
    check(h.installed.files() == sorted(expected_files(h) + [STATION_FILE]), f"installed {h.installed.files()}")
    check({name: h.installed.read(name) for name in OPERATOR_DATA} == before, "a station's install changed the "
          "operator's data")
    check_acl_commands(icacls, station_file=True)
    check(any(line.endswith('QuelmStation.exe\\" --write') for line in started),
          f"QuelmStation.exe --write did not run: {started}")
    for line in started + [output]:
        for piece in (STATION_PASSWORD, "s3c;r}}e{t", "Server=db1"):
            check(piece not in line, f"the installer passed the store on: {line}")
    data = h.installed.read(STATION_FILE)
    for piece in (STATION_PASSWORD, "s3c", "r}}e{t", "Pwd"):
        check(piece.encode() not in data, f"the station file holds {piece!r} in clear: {data!r}")
    check(b'<Password protection="dpapi-machine">' in data, f"the station file has no sealed password: {data!r}")
    check(check_station(h, STATION_STORE, "LINE1-03", 250) == 0, "the station file does not give back the store")
    # The check can tell another password apart.
    other = STATION_STORE.replace("x y}", "x z}")
    check(check_station(h, other, "LINE1-03", 250) == 3, "QuelmStation --check took another password for the one")
    h.station_file = data


def case_install_over_keeps_the_station(h):
    commands = h.install(locale="C.UTF-8")
    check(h.installed.read(STATION_FILE) == h.station_file, "an install without /STORE= changed the station file")
    check_acl_commands(commands)


def case_install(h):
    commands = h.install(locale="zh_CN.UTF-8")
    check(h.installed.files() == expected_files(h),
          f"installed {h.installed.files()}, not {expected_files(h)}")
    for name in ["Amber24/QuelmPair.exe", "Amber24/help.chm", "Amber24/QuelmPair.xml"] + \
            (["chooser.exe"] if h.chooser else []):
        check(h.installed.read(name) == h.layout(name), f"the installed {name} is not the delivered one")
    check(h.installed.read("Amber24/language.xml") == h.sample("language.xml"),
          "a system in Chinese did not get the Chinese texts")
    check(h.installed.read("Amber24/QuelmPair-log.csv") == b"", "the production record is not made empty")
    check_acl_commands(commands)

    entry = h.prefix.registry(UNINSTALL_KEY)
    check(entry is not None, "no uninstall entry")
    wanted = {"DisplayName": "QuelmPair", "InstallLocation": INSTALL_DIR,
              "UninstallString": f'"{INSTALL_DIR}\\uninstall.exe"',
              "QuietUninstallString": f'"{INSTALL_DIR}\\uninstall.exe" /S'}
    for name, value in wanted.items():
        check(entry.get(name) == value, f"the uninstall entry's {name} is {entry.get(name)!r}, not {value!r}")
    check(re.fullmatch(r"\d+\.\d+\.\d+", entry.get("DisplayVersion", "")), "the uninstall entry has no version")

    check(os.path.exists(h.prefix.unix(SHORTCUT)), "no Start-menu shortcut")
    with open(h.prefix.unix(SHORTCUT), "rb") as link:
        target = shortcut_target(link.read())
    start = "chooser.exe" if h.chooser else r"Amber24\QuelmPair.exe"
    check(target.lower() == f"{INSTALL_DIR}\\{start}".lower(), f"the shortcut starts {target}")
    h.shortcut_target = target


def case_run_from_the_shortcut(h):
    # The operator's data as a day's work leaves it: a counter the program reads as 4464 (the low 16 bits),
    # and a line of the production record.
    model = h.installed.read("Amber24/QuelmPair.xml")
    h.installed.write("Amber24/QuelmPair.xml", re.sub(rb"<RFID>\d+</RFID>", b"<RFID>70000</RFID>", model))
    h.installed.write("Amber24/QuelmPair-log.csv", OPERATOR_LINE)
    h.prefix.simctl("reset")
    h.prefix.simctl("plug", *RECEIVER)
    h.processes.append(h.prefix.start(h.shortcut_target))

    main = wait_for("the QuelmPair window", lambda: h.screen.window_sized(WINDOW_SIZE), timeout=120)

    # An install while it runs would replace files in use: refused, nothing changed.
    before = {name: h.installed.read(name) for name in h.installed.files()}
    h.install(expect_exit=5)
    check({name: h.installed.read(name) for name in h.installed.files()} == before,
          "an install while QuelmPair runs changed the installation")

    # A write as an operator works it, in the installed folder: the counter saved beside the program, the
    # record's line appended.
    x, y, _, _ = h.screen.geometry(main)
    h.screen.click(x + WRITE_TAB[0], y + WRITE_TAB[1])
    h.screen.click(x + WRITE_BUTTON[0], y + WRITE_BUTTON[1])
    question = wait_for("the question before the write", lambda: h.screen.windows(name="提示"), timeout=60)
    h.screen.keys(question[0], "Return")

    face = wait_for("the face after the write", lambda: h.screen.window_sized(FACE_SIZE), timeout=60)
    h.screen.keys(face, "Return")
    check(b"<RFID>4466</RFID>" in h.installed.read("Amber24/QuelmPair.xml"),
          "the write's counter is not in the installed model table")
    record = h.installed.read("Amber24/QuelmPair-log.csv")
    check(record.startswith(OPERATOR_LINE) and record.count(b"\n") == 2 and record.endswith(b",done,\r\n"),
          f"the installed production record holds {record!r}")

    h.screen.click(x + CLOSE_BUTTON[0], y + CLOSE_BUTTON[1])
    wait_for("the window to close", lambda: main not in h.screen.windows(), timeout=60)
    check(b"<RFID>4466</RFID>" in h.installed.read("Amber24/QuelmPair.xml"), "the close changed the counter")
    h.prefix.simctl("unplug", *RECEIVER)


def case_install_over_keeps_operator_data(h):
    model = h.installed.read("Amber24/QuelmPair.xml")
    record = h.installed.read("Amber24/QuelmPair-log.csv")
    h.installed.write("Amber24/language.xml", b"damaged")
    commands = h.install(locale="C.UTF-8")
    check(h.installed.files() == expected_files(h), f"installed {h.installed.files()}")
    check(h.installed.read("Amber24/QuelmPair.xml") == model, "an install over the last changed the model table")
    check(h.installed.read("Amber24/QuelmPair-log.csv") == record,
          "an install over the last changed the production record")
    # The language chosen at the first install stays, whatever the system's now.
    check(h.installed.read("Amber24/language.xml") == h.sample("language.xml"),
          "an install over the last did not restore the texts in the language first chosen")
    check_acl_commands(commands)


def shows_panel(h, window, panel):
    """Whether the wizard's page shows our side panel at its left. The page stretches the picture to its own size,
    which follows the dialog font's metrics (Wine's differ from Windows'), so the region is found on the screen,
    then compared with the picture block by block."""
    x0, y0, width, height = h.screen.geometry(window)
    shot = h.screen.shot()

    def dark(x, y):
        r, g, b = shot.getpixel((x, y))
        return r * 299 + g * 587 + b * 114 < 100_000
    # Up from the button row to the panel's dark body, then right along its last row to the page.
    bottom = y0 + height - 1
    while bottom > y0 and not dark(x0 + 2, bottom):
        bottom -= 1
    if bottom - y0 < height // 2:
        return False
    right = x0
    while right < x0 + width and dark(right, bottom - 1):
        right += 1
    if right - x0 < width // 5:
        return False
    shown = shot.crop((x0, y0, right, bottom + 1)).resize(PANEL_GRID, Image.BOX)
    difference = ImageChops.difference(shown, panel.resize(PANEL_GRID, Image.BOX))
    return max(max(pixel) for pixel in difference.getdata()) < PANEL_TOLERANCE


def case_language_question_in_the_systems_language(h):
    # Cancelled: the installer ends before it changes anything.
    before = {name: h.installed.read(name) for name in h.installed.files()}
    for locale, title in LANGUAGE_QUESTION.items():
        process = h.prefix.start(h.options.setup, locale=locale)
        h.processes.append(process)
        question = wait_for(f"the language question titled {title!r}", lambda: h.screen.windows(name=title),
                            timeout=120)
        h.screen.keys(question[0], "Escape")
        process.wait(timeout=60)
        check({name: h.installed.read(name) for name in h.installed.files()} == before,
              f"a cancelled install on {locale} changed the installation")


def case_install_by_hand_over_the_last(h):
    """As an administrator reinstalls: the earlier install chose Chinese, the system is in English."""
    model = h.installed.read("Amber24/QuelmPair.xml")
    record = h.installed.read("Amber24/QuelmPair-log.csv")
    with open(os.path.join(h.options.source, "skin", "installer", "welcome.bmp"), "rb") as file:
        panel = Image.open(file).convert("RGB")
        panel.load()
    process = h.prefix.start(h.options.setup, locale="C.UTF-8")
    h.processes.append(process)
    question = wait_for("the language question", lambda: h.screen.windows(name=LANGUAGE_QUESTION["C.UTF-8"]),
                        timeout=120)
    h.save_shot("language")
    # Enter takes the answer offered: the earlier install's language.
    h.screen.keys(question[0], "Return")
    wizard = wait_for("the wizard in the earlier install's language", lambda: h.screen.windows(name=WIZARD_CHINESE))
    wait_for("the welcome page's side panel", lambda: shows_panel(h, wizard[0], panel))
    h.save_shot("welcome")
    # Welcome, then the folder page's Install; the last page shows once the files are in, so Enter goes on
    # until it does.
    h.screen.keys(wizard[0], "Return")
    wait_for("the folder page", lambda: not shows_panel(h, wizard[0], panel))
    h.screen.keys(wizard[0], "Return")

    def finish_page():
        if shows_panel(h, wizard[0], panel):
            return True
        h.screen.keys(wizard[0], "Return")
        return False
    wait_for("the finish page's side panel", finish_page, timeout=180, step=2)
    h.save_shot("finish")
    # Finish, with "Start QuelmPair" ticked as offered: chooser starts, finds no receiver and says so.
    h.screen.keys(wizard[0], "Return")
    message = wait_for("chooser's message", lambda: h.screen.windows(name=CHOOSER_NONE_FOUND), timeout=60)
    h.screen.keys(message[0], "Return")
    # A program that runs cannot be removed: the uninstall that follows waits for chooser's end.
    wait_for("chooser to end", lambda: not h.prefix.running("chooser.exe"), timeout=60)
    check(process.wait(timeout=60) == 0, f"the installer exited with {process.returncode}")
    check(h.installed.read("Amber24/language.xml") == h.sample("language.xml"),
          "the answer offered was not the earlier install's language")
    check(h.installed.read("Amber24/QuelmPair.xml") == model, "an install by hand changed the model table")
    check(h.installed.read("Amber24/QuelmPair-log.csv") == record, "an install by hand changed the production record")


def case_uninstall_keeps_operator_data(h):
    model = h.installed.read("Amber24/QuelmPair.xml")
    record = h.installed.read("Amber24/QuelmPair-log.csv")
    h.uninstall()
    check(h.installed.files() == OPERATOR_DATA, f"the uninstall left {h.installed.files()}")
    check(h.installed.read("Amber24/QuelmPair.xml") == model, "the uninstall changed the model table")
    check(h.installed.read("Amber24/QuelmPair-log.csv") == record, "the uninstall changed the production record")
    check(not os.path.exists(h.prefix.unix(SHORTCUT)), "the uninstall left the Start-menu shortcut")
    check(h.prefix.registry(PRODUCT_KEY) is None, "the uninstall left the product's registry key")


def case_english_system(h):
    # After an uninstall nothing remembers a language: the system's decides. The model table of the last
    # installation is still there and stays.
    model = h.installed.read("Amber24/QuelmPair.xml")
    h.install(locale="C.UTF-8")
    check(h.installed.read("Amber24/language.xml") == h.sample("language.en.xml"),
          "a system in English did not get the English texts")
    with open(h.options.help_en, "rb") as file:
        check(h.installed.read("Amber24/help.chm") == file.read(), "a system in English did not get the English help")
    check(h.installed.read("Amber24/QuelmPair.xml") == model, "an install changed the operator's model table")
    h.uninstall()
    check(h.installed.files() == OPERATOR_DATA, f"the uninstall left {h.installed.files()}")


# In order: each case goes on from the installation the one before left.
CASES = [case_unusable_station_switches, case_install, case_run_from_the_shortcut,
         case_install_over_keeps_operator_data, case_install_a_station, case_install_over_keeps_the_station,
         case_language_question_in_the_systems_language, case_install_by_hand_over_the_last,
         case_uninstall_keeps_operator_data, case_english_system]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("setup", "layout", "simctl", "driver", "prefix", "source", "help-en"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--shots", help="a folder for screenshots of the installer's pages, to look at")
    options = parser.parse_args()

    harness = Harness(options)
    try:
        harness.prefix.prepare()
        for case in CASES:
            name = case.__name__[len("case_"):]
            try:
                case(harness)
                print(f"PASS {name}", flush=True)
            except (Failure, AssertionError, subprocess.TimeoutExpired) as failure:
                print(f"FAIL {name}: {failure}", flush=True)
                traceback.print_exc(limit=3)
                record_failure(f"test_installer.{name}", str(failure))
                print("the cases after it need its installation: not run", flush=True)
                return 1
    finally:
        harness.cleanup()
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
