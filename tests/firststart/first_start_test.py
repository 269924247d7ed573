#!/usr/bin/env python3
"""The console's first start on a fresh PC, end to end.

Starts the real agent and the real console under a virtual X display with empty settings, answers
the start-up windows through XTEST input (database wizard, settings, first-run notice, first user,
login, tip of the day), closes the console through its window and then reads the console's
database: the default disk job must have a result from the local agent.

The embedded database engine holds the database file exclusively while the console runs, so the
file is read after the console has ended. Should the console be closed before its scheduler sent
the job, the console is started again (now only the login and the tip) until the result is there.

Exit code 77 (skipped) when Xvfb or xdotool is missing.
"""

import argparse
import ctypes
import fcntl
import itertools
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
AGENT_PORT = 40130
CONSOLE_PORT = 40131
# The agent program tests take the same lock for the fixed ports.
PORT_LOCK_FILE = "/tmp/harlune-agent-test-port-40130.lock"

DEFAULT_JOB_NAME = "Check Space on My C Drive"
DISK_FREE_JOB_TYPE = 6
MAIN_CAPTION = "Harlune Admin - 2.0.1 - *** MASTER ***"
LOGIN_CAPTION = "Harlune 2.0.1 Login "
BOX_CAPTION = "HarluneAdmin"  # message boxes carry the application name

USER_LOGIN = "Admin"
USER_FULL_NAME = "First Start Admin"
USER_EMAIL = "admin@localhost"
USER_PASSWORD = "Pass-w0rd 7"

WINDOW_TIMEOUT = 60
RESULT_TIMEOUT = 90
CLOSE_TIMEOUT = 120


class TestFailure(Exception):
    pass


def poll_until(predicate, timeout, interval=0.1):
    """Polls predicate until it returns True, at most timeout s; returns whether it did."""
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(interval)
    return True


def wait_until(what, predicate, timeout, interval=0.1):
    if not poll_until(predicate, timeout, interval):
        raise TestFailure(f"timed out after {timeout} s waiting for {what}")


def port_answers(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.settimeout(2)
        return probe.connect_ex(("127.0.0.1", port)) == 0


class PortLock:
    """The lock that the tests running programs on the fixed ports share across build folders."""

    def __init__(self, timeout=180):
        try:
            self.fd = os.open(PORT_LOCK_FILE, os.O_RDWR | os.O_CREAT, 0o666)
        except PermissionError:
            self.fd = os.open(PORT_LOCK_FILE, os.O_RDONLY)

        def locked():
            try:
                fcntl.flock(self.fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return True
            except BlockingIOError:
                return False

        wait_until("the lock of the agent's port " + PORT_LOCK_FILE, locked, timeout, 0.5)

    def release(self):
        os.close(self.fd)


class Processes:
    """Programs started for the test, each in a process group of its own, ended on every path."""

    def __init__(self):
        self.started = []

    def start(self, argv, env, log_path, cwd=None, pass_fds=()):
        log = open(log_path, "wb")
        try:
            process = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True, pass_fds=pass_fds)
        finally:
            log.close()
        self.started.append(process)
        return process

    @staticmethod
    def stop(process, grace=10):
        if process.returncode is not None:
            return  # already ended and reaped: its group id may belong to someone else by now
        for sig, limit in ((signal.SIGTERM, grace), (signal.SIGKILL, 10)):
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                pass
            try:
                process.wait(limit)
                return
            except subprocess.TimeoutExpired:
                continue

    def stop_all(self):
        for process in reversed(self.started):
            self.stop(process)
        self.started.clear()


def start_display(processes, folder):
    """An Xvfb server on a display number that it picks itself; returns ':<number>'."""
    read_end, write_end = os.pipe()
    try:
        processes.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                        os.environ.copy(), os.path.join(folder, "xvfb.log"), pass_fds=(write_end,))
        os.close(write_end)
        write_end = -1
        text = b""
        deadline = time.monotonic() + 30
        while not text.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                raise TestFailure("Xvfb did not report its display within 30 s")
            chunk = os.read(read_end, 64)
            if not chunk:
                raise TestFailure("Xvfb ended without reporting a display")
            text += chunk
        display = ":" + text.decode().strip()
    finally:
        os.close(read_end)
        if write_end >= 0:
            os.close(write_end)
    wait_until_display_opens(display)
    return display


def load_x11():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def wait_until_display_opens(display):
    """A display that Xvfb has reported may still refuse a client for a moment: the console, which
    gives up at once, starts only once a client of ours got through."""
    x11 = load_x11()
    deadline = time.monotonic() + 10
    while True:
        connection = x11.XOpenDisplay(display.encode())
        if connection:
            x11.XCloseDisplay(connection)
            return
        if time.monotonic() > deadline:
            raise TestFailure("cannot open the X display " + display + " that Xvfb reported within 10 s")
        time.sleep(0.1)


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def ask_window_to_close(display, window):
    """Sends the window manager's close request (WM_DELETE_WINDOW), as a title bar's close button
    would; the display has no window manager that could do it."""
    x11 = load_x11()
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise TestFailure("cannot open the X display " + display)
    try:
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event)):
            raise TestFailure("the close request could not be sent")
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)


class Desktop:
    """The console's windows on the virtual display, driven with xdotool through XTEST."""

    def __init__(self, display, console):
        self.display = display
        self.console = console
        self.env = dict(os.environ, DISPLAY=display)

    def xdotool(self, *args, check=True):
        try:
            done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=20)
        except subprocess.TimeoutExpired:
            raise TestFailure("xdotool " + " ".join(args) + " did not finish within 20 s")
        if check and done.returncode != 0:
            raise TestFailure("xdotool " + " ".join(args) + " failed: " + done.stderr.strip())
        return done.stdout

    def visible_windows(self):
        """(window id, caption) of every mapped window."""
        ids = self.xdotool("search", "--onlyvisible", "--name", ".*", check=False).split()
        windows = []
        for window in ids:
            name = self.xdotool("getwindowname", window, check=False)
            windows.append((int(window), name[:-1] if name.endswith("\n") else name))
        return windows

    def describe(self):
        return ", ".join(repr(name) for _, name in self.visible_windows()) or "none"

    def wait_for_window(self, caption, timeout=WINDOW_TIMEOUT):
        """The id of the mapped window with exactly this caption."""
        deadline = time.monotonic() + timeout
        while True:
            for window, name in self.visible_windows():
                if name == caption:
                    return window
            if self.console.poll() is not None:
                raise TestFailure(f"the console ended (exit code {self.console.returncode}) while "
                                  f"the window {caption!r} was awaited")
            if time.monotonic() > deadline:
                raise TestFailure(f"the window {caption!r} did not appear within {timeout} s; "
                                  f"visible windows: {self.describe()}")
            time.sleep(0.2)

    def answer(self, caption, *steps):
        """Focuses the window and sends the steps: ("key", names...) or ("type", text)."""
        window = self.wait_for_window(caption)
        self.xdotool("windowfocus", "--sync", str(window))
        for kind, *values in steps:
            if kind == "key":
                self.xdotool("key", "--delay", "60", *values)
            else:
                self.xdotool("type", "--delay", "30", *values)
        print(f"answered the window {caption!r}", flush=True)


def answer_first_start_windows(desktop, settings_folder):
    # The dialog opens with its first field, "Create new database", focused.
    desktop.answer("DBWizard", ("key", "space", "Return"))
    # The database page opens with the location field focused, holding the proposed folder
    # inside the settings folder; no host means the embedded database.
    desktop.answer("Settings", ("key", "Return"))
    wait_until("the database file of the first start",
               lambda: os.path.isfile(os.path.join(settings_folder, "database", "HARLUNE.FDB")), WINDOW_TIMEOUT)
    desktop.answer(BOX_CAPTION, ("key", "Return"))  # "First time run detected. ..."
    # The login field has the focus; the fields follow in the tab order, the buttons after them.
    desktop.answer("User Properties",
                   ("type", USER_LOGIN),
                   ("key", "Tab"), ("type", USER_FULL_NAME),
                   ("key", "Tab"), ("type", USER_EMAIL),
                   ("key", "Tab", "Tab"), ("type", USER_PASSWORD),  # past "Can read/write"
                   ("key", "Tab"), ("type", USER_PASSWORD),
                   ("key", "Return"))


def answer_login_and_tips(desktop):
    # The login field has the focus; the name is typed in capitals with blanks around it.
    desktop.answer(LOGIN_CAPTION, ("type", " " + USER_LOGIN.upper() + " "), ("key", "Tab"),
                   ("type", USER_PASSWORD), ("key", "Return"))
    desktop.answer("Tip of the day", ("key", "Return"))


def socket_inodes(pid):
    inodes = set()
    folder = f"/proc/{pid}/fd"
    try:
        for entry in os.listdir(folder):
            try:
                target = os.readlink(os.path.join(folder, entry))
            except OSError:
                continue
            match = re.fullmatch(r"socket:\[(\d+)\]", target)
            if match:
                inodes.add(match.group(1))
    except OSError:
        pass
    return inodes


def talks_to_agent(pid):
    """Whether the process holds an established connection to the agent on 127.0.0.1."""
    inodes = socket_inodes(pid)
    try:
        with open("/proc/net/tcp") as table:
            rows = table.read().splitlines()[1:]
    except OSError:
        return False
    agent_address = f"0100007F:{AGENT_PORT:04X}"
    for row in rows:
        fields = row.split()
        if len(fields) > 9 and fields[2] == agent_address and fields[3] == "01" and fields[9] in inodes:
            return True
    return False


def run_isql(database, sql):
    isql = shutil.which("isql-fb")
    if not isql:
        raise TestFailure("isql-fb (firebird3.0-utils) is not installed")
    try:
        done = subprocess.run([isql, "-user", "SYSDBA", "-q", database], input="set list on;\n" + sql,
                              capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        raise TestFailure("isql-fb did not finish within 60 s")
    if done.returncode != 0 or done.stderr.strip():
        raise TestFailure("isql-fb failed: " + (done.stderr.strip() or done.stdout.strip()))
    rows, row = [], {}
    for line in done.stdout.splitlines() + [""]:
        if not line.strip():
            if row:
                rows.append(row)
            row = {}
            continue
        column, _, value = line.partition(" ")
        row[column] = value.strip()
    return rows


def disk_free_results(database):
    return run_isql(database, "select r.JobType, r.DiskSize, r.DiskSpaceLeft, j.Name from HLResults r "
                              "join HLJobs j on j.Id = r.JobId;\n")


def read_setting(settings_file, key):
    with open(settings_file, encoding="utf-8") as settings:
        for line in settings:
            name, sep, value = line.rstrip("\r\n").partition("=")
            if sep and name == key:
                return value
    return None


def check_result(rows):
    """The result of the default job must hold the real size of the volume that drive C maps to."""
    volume = os.statvfs("/")
    size_mb = volume.f_blocks * volume.f_frsize // (1024 * 1024)
    for row in rows:
        if row.get("NAME") != DEFAULT_JOB_NAME or row.get("JOBTYPE") != str(DISK_FREE_JOB_TYPE):
            raise TestFailure(f"unexpected result row {row}")
        if int(row["DISKSIZE"]) != size_mb or not 0 <= int(row["DISKSPACELEFT"]) <= size_mb:
            raise TestFailure(f"the result {row} does not describe the root volume of {size_mb} MB")


def close_console(desktop, console):
    ask_window_to_close(desktop.display, desktop.wait_for_window(MAIN_CAPTION))
    try:
        code = console.wait(CLOSE_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise TestFailure(f"the console did not end within {CLOSE_TIMEOUT} s of the close request")
    if code != 0:
        raise TestFailure(f"the console ended with exit code {code}")


def start_agent(agent_program, folder, processes):
    for port in (AGENT_PORT, CONSOLE_PORT):
        wait_until(f"port {port} on 127.0.0.1 to be free", lambda: not port_answers(port), 30, 0.2)
    state = os.path.join(folder, "agent")
    os.makedirs(state)
    env = {k: v for k, v in os.environ.items() if k not in ("INVOCATION_ID", "NOTIFY_SOCKET")}  # not under systemd
    env["STATE_DIRECTORY"] = state
    agent = processes.start([agent_program, "--run"], env, os.path.join(folder, "agent.log"))
    wait_until("the agent to listen on port 40130", lambda: agent.poll() is not None or port_answers(AGENT_PORT), 30)
    if agent.poll() is not None:
        raise TestFailure(f"the agent ended with exit code {agent.returncode}")
    return agent


def console_environment(folder, display):
    """A fresh user: home, data and configuration folders inside the test's folder."""
    home = os.path.join(folder, "home")
    runtime = os.path.join(folder, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    lock = os.path.join(folder, "firebird-lock")  # the embedded engine's locks stay this test's own
    os.makedirs(lock)
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SESSION_MANAGER")}
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_RUNTIME_DIR=runtime, DISPLAY=display,
               FIREBIRD_LOCK=os.environ.get("FIREBIRD_LOCK", lock),
               QT_QPA_PLATFORM="xcb",
               # No session bus: nothing of the desktop the tests run in, and no bus started for it.
               DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(runtime, "no-bus"))
    return env


def start_console_until_result(admin_program, folder, display, env, processes):
    """Starts the console (the first time on a fresh PC) until the database holds the result of
    the default job; returns the result rows."""
    settings_folder = os.path.join(env["XDG_DATA_HOME"], "HarluneAdmin")
    database = os.path.join(settings_folder, "database", "HARLUNE.FDB")
    deadline = time.monotonic() + RESULT_TIMEOUT
    for start in itertools.count(1):
        console = processes.start([admin_program], env, os.path.join(folder, f"console-{start}.log"),
                                  cwd=os.path.dirname(admin_program))
        desktop = Desktop(display, console)
        if start == 1:
            answer_first_start_windows(desktop, settings_folder)
        answer_login_and_tips(desktop)
        desktop.wait_for_window(MAIN_CAPTION)
        # Once the console talks to the agent, the scheduler has sent or is about to send the due
        # job; the closing wait lets an answer that is still awaited arrive before the console ends.
        if not poll_until(lambda: talks_to_agent(console.pid), 30):
            print(f"console start {start}: no connection to the agent seen within 30 s", flush=True)
        close_console(desktop, console)
        rows = disk_free_results(database)
        if rows:
            print(f"result stored after {start} console start(s): {rows}")
            return rows
        if time.monotonic() > deadline:
            raise TestFailure(f"no result of {DEFAULT_JOB_NAME!r} in the database after {RESULT_TIMEOUT} s "
                              f"({start} console start(s))")
        print(f"no result yet after console start {start}; starting the console again", flush=True)


def run(args, folder, processes):
    display = start_display(processes, folder)
    agent = start_agent(args.agent, folder, processes)
    env = console_environment(folder, display)
    check_result(start_console_until_result(args.admin, folder, display, env, processes))

    settings_folder = os.path.join(env["XDG_DATA_HOME"], "HarluneAdmin")
    location = read_setting(os.path.join(settings_folder, "HarluneAdmin.cfg"), "FirebirdDBLocation")
    if location != os.path.join(settings_folder, "database", ""):
        raise TestFailure(f"the settings file holds the database location {location!r}")
    users = run_isql(os.path.join(location, "HARLUNE.FDB"), "select UserName from HLUsers;\n")
    if [row.get("USERNAME") for row in users] != [USER_LOGIN.lower()]:
        raise TestFailure(f"the stored users are {users}")
    if agent.poll() is not None:
        raise TestFailure(f"the agent ended during the test with exit code {agent.returncode}")


def print_logs(folder):
    for name in sorted(os.listdir(folder)):
        if name.endswith(".log"):
            with open(os.path.join(folder, name), errors="replace") as log:
                text = log.read()
            print(f"--- {name} ---\n{text[-4000:]}")
    agent_log = os.path.join(folder, "agent", "Harlune Agent.log")
    if os.path.exists(agent_log):
        with open(agent_log, errors="replace") as log:
            print("--- Harlune Agent.log ---\n" + log.read()[-4000:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--admin", required=True, help="the built HarluneAdmin program")
    parser.add_argument("--agent", required=True, help="the built HarluneAgent program")
    args = parser.parse_args()
    args.admin, args.agent = os.path.abspath(args.admin), os.path.abspath(args.agent)
    missing = [tool for tool in ("Xvfb", "xdotool") if not shutil.which(tool)]
    if missing:
        print("SKIPPED: " + " and ".join(missing) + " not installed (scripts/install-deps.sh installs them)")
        return SKIPPED

    # A test runner's SIGTERM ends the test through the clean-up below.
    def terminated(*_):
        print("FAILED: ended by SIGTERM", flush=True)
        sys.exit(128 + signal.SIGTERM)

    signal.signal(signal.SIGTERM, terminated)
    processes = Processes()
    folder = tempfile.mkdtemp(prefix="harlune-firststart-")
    lock = None
    try:
        lock = PortLock()
        run(args, folder, processes)
        print("PASSED")
        return 0
    except (TestFailure, OSError, subprocess.SubprocessError) as failure:
        print("FAILED: " + str(failure))
        processes.stop_all()
        print_logs(folder)
        return 1
    finally:
        processes.stop_all()
        if lock:
            lock.release()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
