"""The display harness against its own sample window (every kind of input it sends, read back
through the window's own labels), and two copies of the real program side by side on a LAN."""

import os
import struct
import tempfile

import display

SAMPLE = [os.environ.get("KESTRINE_DISPLAY_TOOL", ""), "window",
          os.path.join(os.path.dirname(os.path.abspath(__file__)), "SampleWindow.qml")]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    return struct.unpack(">II", head[16:24])


def sample_window():
    with display.Copy("sample", program=SAMPLE) as app:
        app.start()
        app.wait_for("Event: none", role="label")

        # Pointer click, and the accessibility action a screen reader uses.
        app.press("Say hello")
        app.wait_for("Event: hello", role="label")
        app.press("Open dialog", via="action")
        app.wait_for("Sample dialog", role="dialog")

        # Escape closes the dialog only; Cancel inside it is found by its dialog.
        app.key("Escape")
        app.wait_gone("Sample dialog", role="dialog")
        app.wait_for("Event: dialog rejected", role="label")
        app.press("Open dialog")
        assert app.exists("Cancel", in_popup=True) and not app.exists("Say hello", in_popup=True)
        assert app.exists("Say hello", in_popup=False)
        app.press("OK", within="Sample dialog")
        app.wait_for("Event: dialog accepted", role="label")

        # Toggle reports the new state; the window saw the change.
        assert app.toggle("Include cursor") is True
        app.wait_for("Event: switch true", role="label")
        assert app.find("Include cursor", role="check box").checked

        # Typing goes to the clicked field; keys with modifiers reach shortcuts.
        app.type_text("Kestrine 1", into="Alias")
        assert app.text("Alias", role="text") == "Kestrine 1"
        app.key("Return")
        app.wait_for("Event: typed Kestrine 1", role="label")
        app.key("ctrl+Down")
        app.wait_for("Event: ctrl+down", role="label")

        # The dump lists every control with its actions.
        nodes = app.dump()
        print(display.format_dump(nodes, interactive_only=True))
        controls = {(n.role, n.name) for n in nodes if n.interactive and n.showing}
        for control in [("push button", "Open dialog"), ("push button", "Say hello"),
                        ("check box", "Include cursor"), ("text", "Alias")]:
            assert control in controls, f"{control} missing from {controls}"
        assert "Press" in app.find("Say hello").actions
        assert display.unnamed_controls(nodes) == []

        # A second query for one name is an error, not a guess.
        try:
            app.find(name_re="^(Say hello|Open dialog)$")
            raise AssertionError("two matches were accepted")
        except display.HarnessError as error:
            assert "2 nodes match" in str(error), error

        # The screen and a resize.
        assert png_size(app.screenshot("sample-screen")) == (1920, 1080)
        app.resize(500, 400)
        assert app.wait_window().extents[2:] == [500, 400]
        assert png_size(app.screenshot("sample-window", window_only=True)) == (500, 400)

        # A drag from another process: hovering shows, the drop reaches the window, hovering ends.
        with tempfile.TemporaryDirectory() as folder:
            files = [os.path.join(folder, name) for name in ("a.png", "b.png")]
            for path in files:
                display.write_png(path)
            app.drag_hover(files)
            app.wait_for("Files hovering", role="label")
            assert app.drag_release() == "copy"
        app.wait_for("Event: dropped 2", role="label")
        app.wait_gone("Files hovering", role="label")

        # The exit code comes back.
        app.key("ctrl+q")
        assert app.wait_exit() == 7


def two_copies_on_a_lan():
    # Two real copies at once, each with its own display, bus, home, namespace and host name.
    with display.Copy("alpha", lan=1, hostname="alpha") as alpha, \
            display.Copy("beta", lan=2, hostname="beta") as beta:
        alpha.start(wait=False)
        beta.start(wait=False)
        for app in (alpha, beta):
            app.wait_window()
            app.wait_log(r"Server started")
        assert alpha.session["DISPLAY"] != beta.session["DISPLAY"]
        assert alpha.session["HOME"] != beta.session["HOME"]
        assert alpha.prefs()["alias"] == "alpha"
        assert beta.prefs()["alias"] == "beta"
        assert alpha.prefs()["fingerprint"] != beta.prefs()["fingerprint"]
        assert alpha.stop() == 0
        assert beta.running()
        assert beta.stop() == 0


display.run(sample_window, two_copies_on_a_lan)
