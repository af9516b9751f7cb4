"""What the home window does for a user of the real program: the capture options written to the
preferences, files dropped on it from another program, and a server that could not start,
restarted from the window."""

import os
import tempfile
import time

import display

PORT = 49283  # the port of a first start


def capture_options_reach_the_preferences():
    with display.Copy("options") as app:
        app.start()
        app.press("Capture Options", role="push button")
        app.wait_for("Include cursor", in_popup=True, interactive=True)
        app.screenshot("capture-options", window_only=True)
        assert app.find("Include cursor", interactive=True).checked
        assert app.toggle("Include cursor") is False
        app.wait_prefs(lambda p: p.get("include_cursor") is False, what="include_cursor off")
        # A screen reader's toggle action writes it the same way.
        before = app.find("Quick preview", interactive=True).checked
        app.press("Quick preview", via="action")
        app.wait_prefs(lambda p: p.get("preview_captures", True) is (not before), what="preview_captures flipped")
        app.press("Close", role="push button", in_popup=True)
        app.wait_gone("Include cursor", interactive=True)
        # Both still read that way after a new start.
        assert app.stop() == 0
        app.start()
        app.press("Capture Options", role="push button")
        assert app.find("Include cursor", interactive=True).checked is False
        assert app.find("Quick preview", interactive=True).checked is (not before)


def dropping_two_pngs():
    with display.Copy("drop") as app, tempfile.TemporaryDirectory() as folder:
        files = [os.path.join(folder, name) for name in ("red.png", "blue.png")]
        display.write_png(files[0], 40, 30, (200, 30, 30))
        display.write_png(files[1], 30, 40, (30, 30, 200))
        app.start()
        app.find("Capture", interactive=True, states=["selected"])

        # While the files hover, the overlay says what a drop does.
        app.drag_hover(files)
        app.wait_for("Add images to Gallery", role="label")
        app.screenshot("drop-hovering", window_only=True)
        assert app.drag_release() == "copy"

        app.wait_for("2 images added to Gallery", role="alert")
        app.wait_for("Gallery", interactive=True, states=["selected"])
        app.wait_gone("Add images to Gallery", role="label")
        prefs = app.wait_prefs(lambda p: len(p.get("gallery_items", [])) == 2, what="two gallery items")
        stored = sorted(os.listdir(app.gallery_dir))
        assert len(stored) == 2 and all(name.endswith(".png") for name in stored), stored
        for original in files:
            with open(original, "rb") as f:
                content = f.read()
            assert any(open(os.path.join(app.gallery_dir, name), "rb").read() == content for name in stored), \
                f"{original} did not arrive unchanged: {stored}"
        print("gallery_items:", prefs["gallery_items"])
        app.screenshot("drop-done", window_only=True)


def restart_actions(app):
    """The restart controls a user can see on the home window (popups aside)."""
    return app.find_all("Restart Server", interactive=True, in_popup=False)


def restarting_a_server_that_could_not_start():
    with display.Copy("restart") as app:
        # Another program holds the port: the server cannot start.
        app.start(hold_port=PORT)
        app.wait_for("The bound address is already in use", role="alert")
        app.find("Restart Server", interactive=True, in_popup=False)
        assert len(restart_actions(app)) == 1, restart_actions(app)
        app.resize(699, 700)
        app.wait_for("Menu", role="push button")
        assert len(restart_actions(app)) == 1, restart_actions(app)
        app.screenshot("server-problem-compact", window_only=True)
        app.resize(900, 700)
        app.wait_gone("Menu", role="push button")
        assert len(restart_actions(app)) == 1, restart_actions(app)

        # The sheet asks first; Escape and a tap outside it answer nothing, and nothing restarts
        # (a restart with the port still taken would fail and say so). The start-up error goes
        # first: it lies over the sheet's button.
        app.close_message("The bound address is already in use")
        for dismiss in ("escape", "outside"):
            app.press("Restart Server", in_popup=False)
            sheet = app.wait_for("Restart Server", role="push button", in_popup=True)
            app.screenshot(f"restart-sheet-{dismiss}", window_only=True)
            if dismiss == "escape":
                app.key("Escape")
            else:
                window = app.wait_window().extents
                app.click_at(window[0] + window[2] // 2, window[1] + 20)
            app.wait_gone("Restart Server", role="push button", in_popup=True)
            time.sleep(1)
            assert app.log_count(r"Restarting the server failed|Server started") == 0, app.log()
            assert not app.exists(role="alert")
            assert len(restart_actions(app)) == 1
            assert sheet.extents[1] > 20, sheet.extents

        # Confirmed while the port is still taken: the failure reaches the user.
        app.press("Restart Server", in_popup=False)
        app.press("Restart Server", role="push button", in_popup=True)
        app.wait_gone("Restart Server", role="push button", in_popup=True)
        app.wait_log(r"Restarting the server failed")
        app.find("The bound address is already in use", role="alert")
        assert len(restart_actions(app)) == 1

        # With the port free, the restart works and the restart action goes.
        app.release_port()
        app.close_message("The bound address is already in use")
        app.press("Restart Server", in_popup=False)
        app.press("Restart Server", role="push button", in_popup=True)
        app.wait_for("Server restarted", role="alert")
        app.wait_log(r"Server started")
        app.wait_gone("Restart Server", interactive=True)
        app.find("Settings", interactive=True, in_popup=False)


display.run(capture_options_reach_the_preferences, dropping_two_pngs, restarting_a_server_that_could_not_start)
