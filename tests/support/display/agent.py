"""The in-session half of the display harness.

Runs inside one copy's session (its Xvfb, its private session bus, its temporary home) with
Debian's python3, which has pyatspi. It starts the program under test, reads the program's
accessibility tree and drives it the way a user does: pointer clicks at a control's place and
keys through XTest (xdotool). The test script talks to it over a Unix socket, one JSON object
per line; see __init__.py for the side a test uses.

Usage: agent.py <socket path>
"""

import json
import os
import re
import select
import signal
import socket
import subprocess
import sys
import time

# Imported once the accessibility bus answers (see wait_for_accessibility_bus).
pyatspi = None

# Roles a user always operates (a button without a working action is still a button); other
# nodes count when they have an action that operates them or take text. A page of a StackView
# ("page tab" with SetFocus only) is not a control.
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "menu item", "check menu item",
    "radio menu item", "text", "entry", "password text", "combo box", "slider", "spin button", "link",
}
OPERATING_ACTIONS = {"Press", "Toggle", "Increase", "Decrease"}
# An open dialog, sheet, drawer or menu: its contents are its descendants.
POPUP_ROLES = {"dialog", "alert", "popup menu"}
POLL = 0.1


class Failure(Exception):
    """A request that cannot be met; its text goes back to the test as the error."""


def run(*argv, timeout=30, check=True):
    done = subprocess.run(argv, capture_output=True, text=True, timeout=timeout)
    if check and done.returncode != 0:
        raise Failure(f"{' '.join(argv)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def node_info(node, depth=0):
    """A plain snapshot of one node; raises when the node vanished meanwhile."""
    role = node.getRoleName()
    states = sorted(s.value_nick for s in node.getState().getStates())
    actions = []
    try:
        action = node.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    # Asked directly: Qt lists the Component interface only for nodes that had a size when the
    # tree was first read (a bottom bar hidden at start never gets it), yet it answers for all.
    extents = None
    try:
        rect = node.get_extents(pyatspi.DESKTOP_COORDS)
        extents = [rect.x, rect.y, rect.width, rect.height]
    except Exception:
        pass
    interactive = (role in CONTROL_ROLES or "editable" in states
                   or bool(OPERATING_ACTIONS.intersection(actions)))
    return {"depth": depth, "role": role, "name": node.name or "", "description": node.description or "",
            "states": states,
            "actions": actions, "extents": extents, "interactive": interactive}


class Program:
    def __init__(self, argv, env, log_path):
        self.log = open(log_path, "wb")
        full_env = dict(os.environ)
        full_env.update({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QPA_PLATFORM": "xcb"})
        full_env.update(env)
        self.process = subprocess.Popen(argv, env=full_env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.pid = self.process.pid

    def poll(self):
        return self.process.poll()

    def end(self, timeout):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        return self.process.returncode


class Agent:
    def __init__(self):
        self.program = None
        self.drag = None
        self.finished_drags = []

    # --- the program ---------------------------------------------------------------------------

    def op_session(self):
        return {key: os.environ.get(key, "") for key in
                ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "DISPLAY",
                 "DBUS_SESSION_BUS_ADDRESS")}

    def op_start(self, argv, env, log):
        if self.program and self.program.poll() is None:
            raise Failure("the program is already running")
        self.program = Program(argv, env, log)
        return self.program.pid

    def op_wait_window(self, timeout):
        """Waits until the program is in the tree with a showing window, and gives that window the
        X input focus (there is no window manager to do it)."""
        deadline = time.monotonic() + timeout
        while True:
            self._require_running()
            app = self._app()
            if app is not None:
                frame = self._frame(app)
                wid = self._x_window()
                if frame is not None and wid:
                    run("xdotool", "windowfocus", "--sync", wid)
                    return node_info(frame)
            if time.monotonic() > deadline:
                raise Failure(f"no showing window of the program after {timeout} s")
            time.sleep(POLL * 3)

    def op_wait_window_hidden(self, timeout):
        """Waits until the running program has no mapped window (it hid its window)."""
        deadline = time.monotonic() + timeout
        while self._x_window():
            self._require_running()
            if time.monotonic() > deadline:
                raise Failure(f"the program's window still shows after {timeout} s")
            time.sleep(POLL / 2)
        self._require_running()
        return True

    def op_wait_exit(self, timeout):
        if not self.program:
            raise Failure("the program was never started")
        try:
            return self.program.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs after {timeout} s") from None

    def op_stop(self, timeout):
        if not self.program:
            return None
        return self.program.end(timeout)

    def op_running(self):
        return bool(self.program) and self.program.poll() is None

    # --- the tree ------------------------------------------------------------------------------

    def _require_running(self):
        if not self.program:
            raise Failure("the program was never started")
        code = self.program.poll()
        if code is not None:
            raise Failure(f"the program ended with {code}")

    def _app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            try:
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == self.program.pid:
                    return app
            except Exception:
                continue
        return None

    @staticmethod
    def _frame(app):
        for i in range(app.childCount):
            try:
                child = app.getChildAtIndex(i)
                if child is not None and child.getState().contains(pyatspi.STATE_SHOWING):
                    return child
            except Exception:
                continue
        return None

    def _x_window(self):
        """The program's largest mapped X window."""
        out = run("xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid), check=False)
        best, best_area = None, -1
        for wid in out.split():
            geometry = run("xdotool", "getwindowgeometry", wid, check=False)
            size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
            area = int(size.group(1)) * int(size.group(2)) if size else 0
            if area > best_area:
                best, best_area = wid, area
        return best

    def _walk(self, node, depth, out, parent_path, parent_roles):
        try:
            info = node_info(node, depth)
            count = node.childCount
        except Exception:
            return  # a node that vanished while we read it
        info["path"] = parent_path + [info["name"]]
        info["in_popup"] = bool(POPUP_ROLES.intersection(parent_roles))
        out.append((node, info))
        roles = parent_roles + [info["role"]]
        for i in range(count):
            try:
                child = node.getChildAtIndex(i)
            except Exception:
                continue
            if child is not None:
                self._walk(child, depth + 1, out, info["path"], roles)

    def _nodes(self):
        self._require_running()
        app = self._app()
        if app is None:
            return []
        nodes = []
        for i in range(app.childCount):
            try:
                child = app.getChildAtIndex(i)
            except Exception:
                continue
            if child is not None:
                self._walk(child, 0, nodes, [], [])
        return nodes

    @staticmethod
    def _matches(info, query):
        if query.get("name") is not None and info["name"] != query["name"]:
            return False
        if query.get("name_re") is not None and not re.search(query["name_re"], info["name"]):
            return False
        if query.get("role") is not None and info["role"] != query["role"]:
            return False
        if query.get("description") is not None and info["description"] != query["description"]:
            return False
        if query.get("interactive") and not info["interactive"]:
            return False
        if query.get("showing", True) and "showing" not in info["states"]:
            return False
        if query.get("within") is not None and query["within"] not in info["path"][:-1]:
            return False
        if query.get("in_popup") is not None and query["in_popup"] != info["in_popup"]:
            return False
        return all(state in info["states"] for state in query.get("states", []))

    def _find_all(self, query):
        return [(node, info) for node, info in self._nodes() if self._matches(info, query)]

    @staticmethod
    def _describe(query):
        parts = [f"{key}={value!r}" for key, value in query.items() if value not in (None, False, [])]
        return ", ".join(parts)

    def _find_one(self, query, timeout):
        deadline = time.monotonic() + timeout
        while True:
            found = self._find_all(query)
            if len(found) == 1:
                return found[0]
            if len(found) > 1:
                where = [f"{i['role']} {i['name']!r} at {i['extents']}" for _, i in found]
                raise Failure(f"{len(found)} nodes match {self._describe(query)}: {where}")
            if time.monotonic() > deadline:
                showing = sorted({f"{i['role']} {i['name']!r}" for _, i in self._nodes()
                                  if "showing" in i["states"] and (i["interactive"] or i["name"])})
                raise Failure(f"nothing matches {self._describe(query)} after {timeout} s; "
                              f"showing now: {showing}")
            time.sleep(POLL)

    def op_find(self, query, timeout):
        return self._find_one(query, timeout)[1]

    def op_find_all(self, query):
        return [info for _, info in self._find_all(query)]

    def op_wait_gone(self, query, timeout):
        deadline = time.monotonic() + timeout
        while self._find_all(query):
            if time.monotonic() > deadline:
                raise Failure(f"still there after {timeout} s: {self._describe(query)}")
            time.sleep(POLL)
        return True

    def op_dump(self):
        return [info for _, info in self._nodes()]

    def op_text(self, query, timeout):
        node, info = self._find_one(query, timeout)
        try:
            text = node.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return info["name"]

    # --- input ---------------------------------------------------------------------------------

    def _focus_window(self):
        wid = self._x_window()
        if not wid:
            raise Failure("the program has no mapped window to send keys to")
        run("xdotool", "windowfocus", "--sync", wid)

    @staticmethod
    def _centre(info):
        if not info["extents"] or info["extents"][2] <= 0 or info["extents"][3] <= 0:
            raise Failure(f"{info['role']} {info['name']!r} has no place on the screen: {info['extents']}")
        x, y, w, h = info["extents"]
        return x + w // 2, y + h // 2

    def _pointer_to_enabled(self, query, timeout):
        """Moves the pointer to the centre of the one enabled control that matches."""
        query = dict(query)
        query.setdefault("states", [])
        if "sensitive" not in query["states"]:
            query["states"] = query["states"] + ["sensitive"]
        _, info = self._find_one(query, timeout)
        x, y = self._centre(info)
        self._pointer_to(x, y)
        return info

    def op_click(self, query, timeout, button):
        info = self._pointer_to_enabled(query, timeout)
        run("xdotool", "click", str(button))
        return info

    def op_long_press(self, query, timeout, hold):
        """Holds the left button on a control's centre for `hold` seconds (a long press)."""
        info = self._pointer_to_enabled(query, timeout)
        run("xdotool", "mousedown", "1")
        time.sleep(hold)
        run("xdotool", "mouseup", "1")
        return info

    def op_click_at(self, x, y, button):
        self._require_running()
        self._pointer_to(x, y)
        run("xdotool", "click", str(button))
        return True

    def op_double_click_at(self, x, y):
        self._require_running()
        self._pointer_to(x, y)
        run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        return True

    def op_wheel_at(self, x, y, clicks):
        """Wheel notches at a screen position: positive turns away from the user (up), negative
        towards (down)."""
        self._require_running()
        self._pointer_to(x, y)
        run("xdotool", "click", "--repeat", str(abs(clicks)), "--delay", "60", "4" if clicks > 0 else "5")
        return True

    def op_pointer_drag(self, start, end, steps, pause):
        """Presses the left button at `start`, moves in `steps` even steps to `end` with `pause`
        seconds after each, and releases there: a drag inside the program's own window."""
        self._require_running()
        self._pointer_to(*start)
        run("xdotool", "mousedown", "1")
        try:
            for step in range(1, steps + 1):
                time.sleep(pause)
                self._pointer_to(start[0] + (end[0] - start[0]) * step // steps,
                                 start[1] + (end[1] - start[1]) * step // steps)
            time.sleep(pause)
        finally:
            run("xdotool", "mouseup", "1")
        return True

    @staticmethod
    def _pointer_to(x, y):
        # "mousemove --sync" waits for a motion event, and a pointer already in place makes none.
        where = run("xdotool", "getmouselocation")
        if f"x:{x} y:{y} " not in where + " ":
            run("xdotool", "mousemove", "--sync", str(x), str(y))

    def op_action(self, query, action, timeout):
        node, info = self._find_one(query, timeout)
        if action not in info["actions"]:
            raise Failure(f"{info['role']} {info['name']!r} has no action {action!r}: {info['actions']}")
        node.queryAction().doAction(info["actions"].index(action))
        return info

    def op_key(self, keys):
        self._require_running()
        self._focus_window()
        run("xdotool", "key", "--clearmodifiers", *keys)
        return True

    def op_type(self, text):
        self._require_running()
        self._focus_window()
        run("xdotool", "type", "--delay", "30", "--", text, timeout=60 + len(text))
        return True

    def op_resize(self, width, height, timeout):
        self._require_running()
        wid = self._x_window()
        if not wid:
            raise Failure("the program has no mapped window to resize")
        run("xdotool", "windowsize", "--sync", wid, str(width), str(height))
        deadline = time.monotonic() + timeout
        while True:
            frame = self._frame(self._app())
            extents = node_info(frame)["extents"] if frame is not None else None
            if extents and extents[2] == width and extents[3] == height:
                return extents
            if time.monotonic() > deadline:
                raise Failure(f"the window is {extents}, not {width}x{height}, after {timeout} s")
            time.sleep(POLL)

    # --- the display ---------------------------------------------------------------------------

    def op_grab(self, tool, path, window_only):
        area = []
        if window_only:
            self._require_running()
            frame = self._frame(self._app())
            if frame is None:
                raise Failure("the program shows no window to grab")
            area = [str(v) for v in node_info(frame)["extents"]]
        run(tool, "grab", path, *area, timeout=60)
        return path

    def op_grab_area(self, tool, path, area):
        run(tool, "grab", path, *[str(v) for v in area], timeout=60)
        return path

    def op_clipboard(self, tool, path):
        """The clipboard's formats, read by another program on the display; its PNG goes to path."""
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        done = subprocess.run([tool, "clipboard", path], env=env, capture_output=True, text=True, timeout=60)
        return {"formats": done.stdout.split(), "png": done.returncode == 0}

    def op_drag_hover(self, tool, files, x, y, timeout):
        """Presses on a drag source of `files` from another process and holds the drag over x, y."""
        self._require_running()
        if self.drag:
            raise Failure("a drag is already held")
        self._end_finished_drags()
        screen = run("xdotool", "getdisplaygeometry").split()
        source_x, source_y = int(screen[0]) - 200, int(screen[1]) - 160
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        process = subprocess.Popen([tool, "drag", str(source_x), str(source_y), *files], env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        self.drag = process
        if self._read_line(process.stdout, timeout) != "shown":
            raise Failure("the drag source did not start")
        deadline = time.monotonic() + timeout
        while not run("xdotool", "search", "--onlyvisible", "--pid", str(process.pid), check=False).strip():
            if time.monotonic() > deadline:
                raise Failure("the drag source window never appeared")
            time.sleep(POLL)
        self._pointer_to(source_x + 80, source_y + 60)
        run("xdotool", "mousedown", "1")
        # Small steps, so both toolkits see a drag start and a pointer that enters the target.
        steps = 12
        start_x, start_y = source_x + 80, source_y + 60
        for step in range(1, steps + 1):
            px = start_x + (x - start_x) * step // steps
            py = start_y + (y - start_y) * step // steps
            self._pointer_to(px, py)
            time.sleep(0.05)
        # A last wiggle on the target: XDND position messages follow pointer motion.
        self._pointer_to(x + 1, y + 1)
        time.sleep(0.1)
        self._pointer_to(x, y)
        return True

    def op_drag_release(self, timeout):
        if not self.drag:
            raise Failure("no drag is held")
        run("xdotool", "mouseup", "1")
        # The source stays up after the drop (the target fetches the data from it afterwards);
        # it is ended with the next drag or with the agent.
        line = self._read_line(self.drag.stdout, timeout)
        if not line.startswith("dropped "):
            raise Failure(f"the drag did not end within {timeout} s")
        self.finished_drags.append(self.drag)
        self.drag = None
        return line.split()[1]

    @staticmethod
    def _read_line(stream, timeout):
        ready, _, _ = select.select([stream], [], [], timeout)
        return stream.readline().strip() if ready else ""

    def _end_finished_drags(self):
        for process in self.finished_drags:
            process.kill()
            process.wait()
        self.finished_drags = []

    # --- the loop ------------------------------------------------------------------------------

    def shutdown(self):
        if self.drag:
            self.finished_drags.append(self.drag)
        self._end_finished_drags()
        if self.program:
            self.program.end(15)


def serve(path):
    agent = Agent()
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(1)
    print("agent listening", flush=True)
    connection, _ = server.accept()
    server.close()
    reader = connection.makefile("r", encoding="utf-8")
    writer = connection.makefile("w", encoding="utf-8")
    try:
        for line in reader:
            request = json.loads(line)
            try:
                result = getattr(agent, "op_" + request["op"])(**request.get("args", {}))
                reply = {"ok": True, "result": result}
            except Failure as failure:
                reply = {"ok": False, "error": str(failure)}
            except Exception as error:  # a fault of the harness itself: say which
                reply = {"ok": False, "error": f"{type(error).__name__}: {error}"}
            writer.write(json.dumps(reply) + "\n")
            writer.flush()
    finally:
        agent.shutdown()


def wait_for_accessibility_bus():
    """Starts the accessibility bus (D-Bus activation) and waits until it gives its address.
    Seen once on a loaded machine: the first launcher never answered, and pyatspi aborts the
    process when it cannot connect; a launcher that does not answer is ended and asked again."""
    from gi.repository import Gio, GLib
    session = Gio.bus_get_sync(Gio.BusType.SESSION)
    error = None
    for _ in range(3):
        try:
            session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                              GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 20000, None)
            return
        except GLib.Error as failure:
            error = failure
        try:
            launcher = session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                         "GetConnectionUnixProcessID", GLib.Variant("(s)", ("org.a11y.Bus",)),
                                         GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
            os.kill(launcher, signal.SIGKILL)
            time.sleep(1)
        except (GLib.Error, ProcessLookupError):
            pass
    sys.exit(f"agent: the accessibility bus did not answer: {error}")


if __name__ == "__main__":
    address = os.environ.get("DBUS_SESSION_BUS_ADDRESS", "")
    if "abstract=" in address:
        # Refused inside a network namespace: the program would never reach the bus.
        sys.exit(f"agent: the session bus has an abstract address ({address})")
    wait_for_accessibility_bus()
    import pyatspi  # noqa: E402  (needs the bus above)
    serve(sys.argv[1])
