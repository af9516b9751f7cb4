"""The home window of the real program, walked by names the way a user (or a screen reader) finds
its controls: the tabs, the settings entry, every control named and answering a press, Escape
and Ctrl+Q with a popup open."""

import time

import display

TABS = ["Capture", "Gallery", "Devices"]
# A control whose press shows nothing new here by design: a scan in a namespace with no one to find.
NO_VISIBLE_EFFECT = {"Refresh"}
# The capture mode is a choice: the chosen one answers nothing, so the other is chosen first.
CHOICES = {"Screen": "Window", "Window": "Screen"}


def on_screen(app):
    """What a user sees: the showing nodes with their names and selected/checked states."""
    return {(n.role, n.name, n.selected, n.checked) for n in app.dump() if n.showing}


def tab(app, name, **query):
    """A tab's control on the home window (side panel or bottom bar; popups aside)."""
    return app.find(name, interactive=True, in_popup=False, **query)


def back_home(app, name="Capture"):
    """Closes popups and pages above home (Escape, as a user would) and shows tab `name`."""
    for _ in range(5):
        if not app.exists(in_popup=True) and app.exists("Capture", interactive=True):
            break
        app.key("Escape")
        time.sleep(0.3)
    if not tab(app, name).selected:
        app.press(name, in_popup=False)
        tab(app, name, states=["selected"])


def answers(app, control, via):
    """Presses a home control; True when what the window shows changed within a generous bound."""
    before = on_screen(app)
    app.press(control.name, control.role, via=via, in_popup=False)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if on_screen(app) != before:
            return True
        time.sleep(0.2)
    return False


def restore_renamed(app, control):
    """A toggle that renamed itself when pressed (Show More → Show Less) is pressed back, so the
    next press finds it by its first name."""
    if app.exists(control.name, control.role, in_popup=False):
        return
    for node in app.find_all(role=control.role, in_popup=False, interactive=True):
        if node.extents == control.extents:
            app.press(node.name, node.role, in_popup=False)
            app.wait_for(control.name, control.role, in_popup=False)
            return


def unchoose(app, control):
    if control.name not in CHOICES or not app.find(control.name, control.role, in_popup=False).checked:
        return
    app.press(CHOICES[control.name], in_popup=False)
    deadline = time.monotonic() + 10
    while app.find(control.name, control.role, in_popup=False).checked:
        assert time.monotonic() < deadline, f"{control.name} stayed chosen"
        time.sleep(0.1)


def tabs_and_controls():
    """The tabs, then every control of the wide layout."""
    with display.Copy("walk-wide") as app:
        app.start("-v")
        app.wait_log(r"Server started")

        # The three tabs by name, Capture first; Gallery shows the gallery page.
        for name in TABS:
            tab(app, name)
        tab(app, "Capture", states=["selected"])
        app.find("Capture Options", role="push button")  # the capture page's floating button
        app.press("Gallery", in_popup=False)
        tab(app, "Gallery", states=["selected"])
        app.wait_for("Zoom In", role="push button")       # the gallery page's floating button
        assert not tab(app, "Capture").selected
        app.find("Settings", interactive=True, in_popup=False)

        walk_every_control(app, 900)


def compact_controls():
    with display.Copy("walk-compact") as app:
        app.start("-v")
        app.wait_log(r"Server started")
        walk_every_control(app, 699)


def walk_every_control(app, width):
    """Every control named and answering a pointer click and its accessibility action; the dump
    goes to the test log."""
    app.resize(width, 640)
    if width < 700:
        app.wait_for("Menu", role="push button")
    else:
        app.wait_gone("Menu", role="push button")
    back_home(app)
    nodes = app.dump()
    print(f"--- home window, {width} px wide")
    print(display.format_dump(nodes))
    assert display.unnamed_controls(nodes) == [], display.unnamed_controls(nodes)
    controls = [n for n in nodes if n.interactive and n.showing and not n.in_popup
                and n.name not in NO_VISIBLE_EFFECT]
    assert len(controls) >= len(TABS) + 2, controls
    silent = []
    for control in controls:
        for via in ("pointer", "action"):
            back_home(app, "Gallery" if control.name == "Capture" else "Capture")
            unchoose(app, control)
            if not answers(app, control, via):
                silent.append(f"{width} px: {control.role} {control.name!r} ({via})")
            restore_renamed(app, control)
    assert silent == [], f"controls that did nothing: {silent}"


def escape_and_quit_with_a_popup_open():
    with display.Copy("popups") as app:
        app.start()
        app.press("Gallery", in_popup=False)
        tab(app, "Gallery", states=["selected"])
        app.press("Capture", in_popup=False)
        tab(app, "Capture", states=["selected"])

        # Escape closes the sheet only: home, its tab and the program stay.
        app.press("Capture Options", role="push button")
        app.wait_for("Capture Options", role="dialog")
        app.key("Escape")
        app.wait_gone("Capture Options", role="dialog")
        time.sleep(1)
        assert app.running()
        tab(app, "Capture", states=["selected"])

        # Ctrl+Q with the sheet open ends the program with 0.
        app.press("Capture Options", role="push button")
        app.wait_for("Capture Options", role="dialog")
        app.key("ctrl+q")
        assert app.wait_exit() == 0


display.run(tabs_and_controls, compact_controls, escape_and_quit_with_a_popup_open)
