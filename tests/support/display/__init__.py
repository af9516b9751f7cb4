"""Drive the real program on a display of its own, the way a user does.

A `Copy` is one session: a private Xvfb, a private session bus (with the accessibility bus that it
activates), an empty temporary home, and a network namespace for the program (loopback only, or
a node of tests/support/lan.sh). Inside it, an agent (agent.py, Debian's python3 with pyatspi)
starts the program, reads its accessibility tree and sends pointer clicks and keys through XTest.
Controls are found by role and accessible name among the nodes that are showing.

    import display

    def gallery_tab():
        with display.Copy() as app:                 # session only; nothing runs yet
            app.write_prefs({"locale": "en"})       # the temp home's preferences, before start
            app.start("-v")                         # the program; waits for its window
            app.wait_log("Server started")
            app.press("Gallery", role="page tab")   # pointer click at the control's centre
            app.wait_for("Gallery", role="page tab", states=["selected"])
            app.key("ctrl+q")
            assert app.wait_exit() == 0

    display.run(gallery_tab)

Test scripts run with Debian's /usr/bin/python3 through `kestrine_add_display_test` (tests/CMakeLists.txt),
which sets KESTRINE_BIN, KESTRINE_DISPLAY_TOOL, KESTRINE_ARTEFACTS and PYTHONPATH. Logs,
screenshots and, on a failure, a screenshot and a tree dump land in $KESTRINE_ARTEFACTS/<copy>/.
"""

import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

SUPPORT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Generous bounds: CI may have two cores, and the program may run under sanitizers.
WAIT = 30
START = 120


class HarnessError(AssertionError):
    """The program did not do what the test waited for (or the session broke)."""


class Node:
    """A snapshot of one accessible node: role, name, states, actions, extents [x, y, w, h]."""

    def __init__(self, info):
        self.__dict__.update(info)

    @property
    def checked(self):
        return "checked" in self.states

    @property
    def selected(self):
        return "selected" in self.states

    @property
    def showing(self):
        return "showing" in self.states

    def line(self):
        actions = ",".join(self.actions) or "-"
        states = ",".join(s for s in self.states if s in ("showing", "focused", "checked", "selected",
                                                          "sensitive", "modal", "editable"))
        return f"{'  ' * self.depth}{self.role} {self.name!r} [{actions}] ({states}) {self.extents}"

    def __repr__(self):
        return f"<{self.role} {self.name!r}>"


def format_dump(nodes, interactive_only=False):
    """An indented text of a dump, one node a line."""
    return "\n".join(n.line() for n in nodes if n.interactive or not interactive_only)


def unnamed_controls(nodes):
    """Showing interactive controls whose accessible name is empty."""
    return [n for n in nodes if n.interactive and n.showing and not n.name.strip()]


def write_png(path, width=40, height=30, rgb=(200, 30, 30)):
    """Writes a valid PNG of one colour (files to drop or import)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    return path


class FileWrites:
    """Counts the writes of one file while open: the times it was written and closed, or another
    file was renamed onto its name (a whole-file save). inotify on its folder, which must exist.

        with display.FileWrites(app.prefs_path) as writes:
            ...
            assert writes.count() == 1
    """

    _IN_CLOSE_WRITE = 0x00000008
    _IN_MOVED_TO = 0x00000080
    _IN_NONBLOCK = 0o4000
    _IN_CLOEXEC = 0o2000000

    def __init__(self, path):
        import ctypes
        self._name = os.fsencode(os.path.basename(path))
        self._libc = ctypes.CDLL(None, use_errno=True)
        self._fd = self._libc.inotify_init1(self._IN_NONBLOCK | self._IN_CLOEXEC)
        if self._fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if self._libc.inotify_add_watch(self._fd, os.fsencode(os.path.dirname(path)),
                                        self._IN_CLOSE_WRITE | self._IN_MOVED_TO) < 0:
            error = ctypes.get_errno()
            os.close(self._fd)
            raise OSError(error, f"inotify_add_watch {os.path.dirname(path)}")
        self._count = 0

    def count(self):
        """The writes seen so far."""
        while True:
            try:
                data = os.read(self._fd, 65536)
            except BlockingIOError:
                return self._count
            offset = 0
            while offset < len(data):
                _, _, _, length = struct.unpack_from("iIII", data, offset)
                name = data[offset + 16:offset + 16 + length].rstrip(b"\0")
                if name == self._name:
                    self._count += 1
                offset += 16 + length

    def close(self):
        if self._fd >= 0:
            os.close(self._fd)
            self._fd = -1

    def __enter__(self):
        return self

    def __exit__(self, *error):
        self.close()


def png_size(path):
    """An image's width and height, read from its PNG header."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise HarnessError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def png_pixel(path, x, y):
    """The colour of one pixel of an image, "#rrggbb"."""
    done = subprocess.run([os.environ["KESTRINE_DISPLAY_TOOL"], "pixel", path, str(x), str(y)],
                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), capture_output=True, text=True,
                          timeout=WAIT)
    if done.returncode != 0:
        raise HarnessError(f"no pixel {x},{y} of {path}: {done.stderr.strip()}")
    return done.stdout.strip()


def read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG without interlacing (what the display tool writes),
    as rows of (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def artefacts_root():
    root = os.environ.get("KESTRINE_ARTEFACTS") or os.path.join(tempfile.gettempdir(), "kestrine-artefacts")
    os.makedirs(root, exist_ok=True)
    return root


def lan_node(index):
    """The namespace of node `index` of the LAN that tests/support/lan.sh made for this run."""
    prefix = os.environ.get("KESTRINE_LAN_PREFIX")
    if not prefix:
        raise HarnessError("run under tests/support/lan.sh: KESTRINE_LAN_PREFIX is not set")
    return f"{prefix}{index}"


class Copy:
    """One session with the program in it. Creating it starts the session (Xvfb, bus, home, agent);
    `start` starts the program, which may be started again after it ended, in the same home.

    program:  the command to run (default: $KESTRINE_BIN)
    lan:      node number on tests/support/lan.sh's LAN; default: a namespace of its own with loopback only
    hostname: a host name of its own (its own UTS namespace)
    screen:   the Xvfb screen, WxHxD, or a list of them (one X screen each; Qt lists each as a monitor)
    """

    def __init__(self, name="app", program=None, lan=None, hostname=None, screen="1920x1080x24"):
        self.name = name
        self.program = list(program) if program else [os.environ["KESTRINE_BIN"]]
        # Libraries the leak check needs loaded until the program's very end (tests/CMakeLists.txt),
        # given to the program alone: the wrappers around it are not built with the sanitizers.
        preload = os.environ.get("KESTRINE_PROGRAM_PRELOAD")
        if preload:
            self.program = ["/usr/bin/env", f"LD_PRELOAD={preload}"] + self.program
        self.tool = os.environ.get("KESTRINE_DISPLAY_TOOL", "")
        # What an earlier run left here would read as this run's.
        self.artefacts = os.path.join(artefacts_root(), name)
        shutil.rmtree(self.artefacts, ignore_errors=True)
        os.makedirs(self.artefacts)
        if lan is not None:
            self.wrapper = ["ip", "netns", "exec", lan_node(lan)]
        else:
            self.wrapper = [os.path.join(SUPPORT, "in-netns.sh")]
        if hostname:
            self.wrapper += ["unshare", "--uts", "sh", "-c", 'hostname "$0" && exec "$@"', hostname]
        self.runs = 0
        self.log_path = None
        self._socket = None
        self._dir = tempfile.mkdtemp(prefix="kestrine-display-")
        self._address = os.path.join(self._dir, "agent.sock")
        self._session_log = open(os.path.join(self.artefacts, "session.log"), "wb")
        screen_args = []
        for size in ([screen] if isinstance(screen, str) else screen):
            screen_args += ["--screen", size]
        self._session = subprocess.Popen(
            [os.path.join(SUPPORT, "xvfb.sh")] + screen_args + [os.path.join(SUPPORT, "temp-home.sh"),
             "dbus-run-session", "--", os.path.join(SUPPORT, "display", "session.sh"), self._address],
            stdin=subprocess.DEVNULL, stdout=self._session_log, stderr=subprocess.STDOUT, start_new_session=True)
        self.session = None

    # --- session ----------------------------------------------------------------------------------

    def _connect(self):
        deadline = time.monotonic() + START
        while True:
            if self._session.poll() is not None:
                raise HarnessError(f"the display session of {self.name} ended ({self._session.returncode}); "
                                   f"see {self.artefacts}/session.log")
            if os.path.exists(self._address):
                sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                try:
                    sock.connect(self._address)
                    break
                except OSError:
                    sock.close()
            if time.monotonic() > deadline:
                raise HarnessError(f"the display session of {self.name} did not come up in {START} s")
            time.sleep(0.05)
        self._socket = sock
        self._reader = sock.makefile("r", encoding="utf-8")
        self.session = self._call("session", 30)

    def _call(self, op, bound, **args):
        if self._socket is None and op != "session":
            self._connect()
        self._socket.settimeout(bound + 60)
        try:
            self._socket.sendall((json.dumps({"op": op, "args": args}) + "\n").encode())
            line = self._reader.readline()
        except socket.timeout:
            raise HarnessError(f"{self.name}: the agent did not answer {op} in {bound + 60} s") from None
        if not line:
            raise HarnessError(f"{self.name}: the display session ended during {op}; see {self.artefacts}/session.log")
        reply = json.loads(line)
        if not reply["ok"]:
            raise HarnessError(f"{self.name}: {op}: {reply['error']}")
        return reply["result"]

    def __enter__(self):
        return self

    def __exit__(self, kind, error, tb):
        if kind is not None and self._socket is not None:
            self._keep_evidence()
        self.close()
        return False

    def close(self):
        """Ends the program (SIGTERM) and the session; the temporary home goes with it."""
        if self._socket is not None:
            # The agent ends the program and itself when its connection ends.
            self._socket.shutdown(socket.SHUT_RDWR)
            self._reader.close()
            self._socket.close()
            self._socket = None
        try:
            self._session.wait(60)
        except subprocess.TimeoutExpired:
            os.killpg(self._session.pid, signal.SIGKILL)
            self._session.wait()
        # Daemons the session bus started (accessibility bus, registry, keyring) may outlive it.
        try:
            os.killpg(self._session.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self._session_log.close()
        shutil.rmtree(self._dir, ignore_errors=True)

    def _keep_evidence(self):
        """After a failure: a screenshot and the tree, next to the logs."""
        try:
            self.screenshot("failure")
        except Exception as error:
            print(f"[{self.name}] no failure screenshot: {error}")
        try:
            with open(os.path.join(self.artefacts, "failure-tree.txt"), "w") as out:
                out.write(format_dump(self.dump()) + "\n")
        except Exception as error:
            print(f"[{self.name}] no failure tree: {error}")
        if self.log_path:
            print(f"--- {self.name}: last lines of {self.log_path}")
            print("\n".join(self.log().splitlines()[-40:]))

    # --- the program ------------------------------------------------------------------------------

    def start(self, *args, env=None, wait=True, hold_port=None):
        """Starts the program with `args` inside its namespace; waits for its window unless wait=False.
        hold_port: a TCP port taken in the namespace before the program starts, until release_port()."""
        if self._socket is None:
            self._connect()
        for attempt in range(3):
            self.runs += 1
            self.log_path = os.path.join(self.artefacts, f"program-{self.runs}.log")
            argv = self.wrapper + self.program + list(args)
            if hold_port is not None:
                self._release = os.path.join(self._dir, f"release-{self.runs}")
                argv = self.wrapper + ["/usr/bin/python3", os.path.join(SUPPORT, "display", "hold_port.py"),
                                       str(hold_port), self._release] + self.program + list(args)
            self.pid = self._call("start", 30, argv=argv, env=dict(env or {}), log=self.log_path)
            if not wait:
                return self
            try:
                self.wait_window()
                return self
            except HarnessError:
                # Seen about once in a hundred starts on a loaded machine: the first connection
                # to the X server fails and Qt gives up at once. That is the display, not the
                # program; anything else is the program's failure.
                if attempt == 2 or "could not connect to display" not in self.log():
                    raise
                print(f"[{self.name}] the program could not reach its display; starting it again")
        return self

    def wait_window(self, timeout=START):
        """Waits until the program's window shows in the tree; gives it the X input focus."""
        return Node(self._call("wait_window", timeout, timeout=timeout))

    def wait_window_hidden(self, timeout=WAIT):
        """Waits until the program shows no window (while it keeps running)."""
        self._call("wait_window_hidden", timeout, timeout=timeout)

    def release_port(self):
        """Frees the port that start(hold_port=...) took."""
        open(self._release, "w").close()

    def wait_exit(self, timeout=WAIT):
        """The program's exit code, once it ended by itself."""
        return self._call("wait_exit", timeout, timeout=timeout)

    def stop(self, timeout=WAIT):
        """SIGTERM, then SIGKILL after `timeout`; returns the exit code."""
        return self._call("stop", timeout, timeout=timeout)

    def running(self):
        return self._call("running", 10)

    # --- files of the temporary home --------------------------------------------------------------

    @property
    def data_dir(self):
        if self.session is None:
            self._connect()
        return os.path.join(self.session["XDG_DATA_HOME"], "kestrine")

    @property
    def prefs_path(self):
        return os.path.join(self.data_dir, "preferences.json")

    def prefs(self):
        """The preferences file as a dict ({} before the first start)."""
        try:
            with open(self.prefs_path, encoding="utf-8") as f:
                return json.load(f)
        except FileNotFoundError:
            return {}

    def write_prefs(self, values, replace=False):
        """Merges `values` into the preferences file (or replaces it); keys with None are removed."""
        prefs = {} if replace else self.prefs()
        prefs.update(values)
        prefs = {k: v for k, v in prefs.items() if v is not None}
        os.makedirs(self.data_dir, exist_ok=True)
        with open(self.prefs_path, "w", encoding="utf-8") as f:
            json.dump(prefs, f, indent=2)
        os.chmod(self.prefs_path, 0o600)

    def wait_prefs(self, check, timeout=WAIT, what="the preferences to change"):
        """Waits until check(prefs) is true; returns the preferences."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                prefs = self.prefs()
                if check(prefs):
                    return prefs
            except json.JSONDecodeError:
                pass  # read while being replaced
            if time.monotonic() > deadline:
                raise HarnessError(f"{self.name}: waited {timeout} s for {what}; now: {self._prefs_for_log()}")
            time.sleep(0.1)

    def _prefs_for_log(self):
        """The preferences as a failure message shows them: the identity's certificate and key left out."""
        return {k: ("<left out>" if k in ("cert", "key") else v) for k, v in self.prefs().items()}

    @property
    def gallery_dir(self):
        return self.prefs().get("gallery_path") or os.path.join(self.data_dir, "Gallery")

    # --- the log ----------------------------------------------------------------------------------

    def log(self):
        """What the current (or last) run of the program printed."""
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def log_count(self, pattern):
        return len(re.findall(pattern, self.log()))

    def wait_log(self, pattern, timeout=WAIT):
        """Waits for a line matching the regular expression; returns it."""
        deadline = time.monotonic() + timeout
        while True:
            found = re.search(f".*(?:{pattern}).*", self.log())
            if found:
                return found.group(0)
            if time.monotonic() > deadline:
                raise HarnessError(f"{self.name}: no log line matches {pattern!r} after {timeout} s; "
                                   f"see {self.log_path}")
            time.sleep(0.1)

    # --- the tree ---------------------------------------------------------------------------------
    # A query: name (exact), name_re, role ("push button", "page tab", "check box", "dialog",
    # "label", "text", ...), description (exact), states that must be set (["checked"]), within (the name of an
    # ancestor, e.g. a dialog's title), in_popup (True: inside an open dialog, sheet, drawer or
    # menu; False: outside them), interactive=True, showing (default True).

    @staticmethod
    def _query(name, role, **more):
        query = {"name": name, "role": role}
        query.update(more)
        return query

    def find(self, name=None, role=None, timeout=WAIT, **query):
        """The one node that matches (waits for it); several matches are an error."""
        return Node(self._call("find", timeout, query=self._query(name, role, **query), timeout=timeout))

    wait_for = find

    def find_all(self, name=None, role=None, **query):
        """Every node that matches now (no wait)."""
        return [Node(i) for i in self._call("find_all", WAIT, query=self._query(name, role, **query))]

    def exists(self, name=None, role=None, **query):
        return bool(self.find_all(name, role, **query))

    def wait_gone(self, name=None, role=None, timeout=WAIT, **query):
        self._call("wait_gone", timeout, query=self._query(name, role, **query), timeout=timeout)

    def text(self, name=None, role=None, timeout=WAIT, **query):
        """A node's text (a field's content), or its name when it has no text."""
        return self._call("text", timeout, query=self._query(name, role, **query), timeout=timeout)

    def dump(self):
        """Every node of the program's windows, depth first (showing or not)."""
        return [Node(i) for i in self._call("dump", WAIT)]

    # --- input ------------------------------------------------------------------------------------

    def press(self, name=None, role=None, via="pointer", timeout=WAIT, **query):
        """Presses an enabled control: a pointer click at its centre (via="pointer"), or its
        accessibility action "Press" (via="action"), as a screen reader would."""
        if via == "action":
            return Node(self._call("action", timeout, query=self._query(name, role, interactive=True, **query),
                                   action="Press", timeout=timeout))
        query.setdefault("interactive", True)
        return Node(self._call("click", timeout, query=self._query(name, role, **query), timeout=timeout, button=1))

    def close_message(self, text, close="Close"):
        """Closes the snackbar that shows `text` by its close button. The harness reads the window
        as a screen reader does, and while one reads, a message stays until it is closed."""
        self.press(close, role="push button", within=text)
        self.wait_gone(text, role="alert")

    def long_press(self, name=None, role=None, hold=1.0, timeout=WAIT, **query):
        """Holds the pointer down on an enabled control's centre for `hold` seconds."""
        query.setdefault("interactive", True)
        return Node(self._call("long_press", timeout + hold, query=self._query(name, role, **query),
                               timeout=timeout, hold=hold))

    def click_at(self, x, y):
        """A pointer click at a screen position (e.g. outside a dialog)."""
        self._call("click_at", WAIT, x=x, y=y, button=1)

    def pointer_drag(self, start, end, steps=20, pause=0.05):
        """The left button pressed at screen position `start`, moved in even steps to `end` and
        released there (a drag inside the window, e.g. a handle onto another place)."""
        self._call("pointer_drag", WAIT + steps * pause * 2, start=list(start), end=list(end), steps=steps,
                   pause=pause)

    def double_click_at(self, x, y):
        """Two left clicks 80 ms apart at a screen position."""
        self._call("double_click_at", WAIT, x=x, y=y)

    def wheel_at(self, x, y, clicks):
        """Wheel notches at a screen position: positive up (away from the user), negative down."""
        self._call("wheel_at", WAIT, x=x, y=y, clicks=clicks)

    def toggle(self, name=None, role=None, timeout=WAIT, **query):
        """Clicks a switch or check box and waits until its checked state flipped; returns the new state."""
        before = self.find(name, role, timeout, interactive=True, **query)
        self.press(name, role, timeout=timeout, **query)
        deadline = time.monotonic() + timeout
        while True:
            now = self.find(name, role, timeout, interactive=True, **query)
            if now.checked != before.checked:
                return now.checked
            if time.monotonic() > deadline:
                raise HarnessError(f"{self.name}: {before!r} stayed {'on' if before.checked else 'off'} "
                                   f"after a click")
            time.sleep(0.1)

    def key(self, *keys):
        """Keys in xdotool's names, sent to the program's window: "Escape", "ctrl+q", "Return"."""
        self._call("key", WAIT, keys=list(keys))

    def type_text(self, text, into=None):
        """Types text; with `into` (a field's name), clicks that field first."""
        if into is not None:
            self.press(into)
        self._call("type", WAIT + len(text), text=text)

    def resize(self, width, height, timeout=WAIT):
        """Resizes the window and waits until the tree reports the new size; returns its extents."""
        return self._call("resize", timeout, width=width, height=height, timeout=timeout)

    # --- display ----------------------------------------------------------------------------------

    def screenshot(self, label, window_only=False):
        """Writes the X screen (or only the program's window) to <artefacts>/<copy>/<label>.png;
        returns the path."""
        path = os.path.join(self.artefacts, f"{label}.png")
        return self._call("grab", 60, tool=self.tool, path=path, window_only=window_only)

    def pixels(self, x, y, width, height):
        """The screen's pixels in a rectangle, as rows of (r, g, b)."""
        path = os.path.join(self.artefacts, "pixels.png")
        self._call("grab_area", 60, tool=self.tool, path=path, area=[x, y, width, height])
        return read_png(path)

    def clipboard(self):
        """What the clipboard offers, read by another program on the same display: (formats, the
        image/png bytes or None)."""
        path = os.path.join(self.artefacts, "clipboard.png")
        reply = self._call("clipboard", 60, tool=self.tool, path=path)
        png = None
        if reply["png"]:
            with open(path, "rb") as f:
                png = f.read()
        return reply["formats"], png

    def drag_hover(self, files, onto=None):
        """Starts a drag of `files` from another process and holds it over the centre of the node
        named `onto` (default: the window)."""
        target = self.find(onto, interactive=False) if onto else self.wait_window()
        x, y, w, h = target.extents
        self._call("drag_hover", WAIT, tool=self.tool, files=[os.path.abspath(f) for f in files],
                   x=x + w // 2, y=y + h // 2, timeout=WAIT)

    def drag_release(self):
        """Drops the held drag; returns the action the target accepted ("copy", "ignore", ...)."""
        return self._call("drag_release", WAIT, timeout=WAIT)

    def drop_files(self, files, onto=None):
        self.drag_hover(files, onto)
        return self.drag_release()


def run(*scenarios):
    """Runs each scenario function in turn, reports PASS/FAIL with the time taken, and exits 1 when
    one failed. Each scenario makes the copies it needs. Names given on the command line run only
    those scenarios, so that one script's long scenarios can be separate tests."""
    chosen = sys.argv[1:]
    unknown = set(chosen) - {s.__name__ for s in scenarios}
    if unknown:
        sys.exit(f"no such scenario: {sorted(unknown)}")
    if chosen:
        scenarios = [s for s in scenarios if s.__name__ in chosen]
    failed = []
    for scenario in scenarios:
        began = time.monotonic()
        print(f"=== {scenario.__name__}", flush=True)
        try:
            scenario()
            print(f"PASS {scenario.__name__} ({time.monotonic() - began:.1f} s)", flush=True)
        except Exception:
            traceback.print_exc()
            print(f"FAIL {scenario.__name__} ({time.monotonic() - began:.1f} s)", flush=True)
            failed.append(scenario.__name__)
    print(f"{len(scenarios) - len(failed)} passed, {len(failed)} failed" + (f": {failed}" if failed else ""))
    sys.exit(1 if failed else 0)
