"""The capture page of the real program: pulling the page down far enough looks for devices again
(a short pull does not); "This Device" captures the program's own screen, with the window stepped
aside for the grab and shown again, into the gallery, then the viewer or a snackbar as set."""

import glob
import json
import os
import time

import display

ANNOUNCED = r"\[UDP\] Announcement of this device"


def pull_to_refresh():
    with display.Copy("capture-pull") as app:
        app.write_prefs({"locale": "en"})
        app.start("-v")
        app.resize(700, 700)
        app.wait_log(ANNOUNCED)  # the scan of the start
        refresh = app.wait_for("Refresh", role="push button")
        time.sleep(2)
        scans = app.log_count(ANNOUNCED)

        # Pulled from the page's header, left of its buttons: 40 px is not enough, 250 px is.
        x, y, _, h = refresh.extents
        start = (x - 150, y + h // 2)
        app.pointer_drag(start, (start[0], start[1] + 40), steps=8)
        time.sleep(2)
        assert app.log_count(ANNOUNCED) == scans, app.log()
        app.pointer_drag(start, (start[0], start[1] + 250), steps=25, pause=0.03)
        deadline = time.monotonic() + display.WAIT
        while app.log_count(ANNOUNCED) == scans:
            assert time.monotonic() < deadline, "a pull of 250 px looked for no device"
            time.sleep(0.2)
        # The page springs back, its header where it was.
        deadline = time.monotonic() + display.WAIT
        while app.find("Refresh", role="push button").extents != refresh.extents:
            assert time.monotonic() < deadline, "the page stayed pulled down"
            time.sleep(0.2)
        assert app.stop() == 0


def screenshots(gallery):
    return set(glob.glob(os.path.join(gallery, "Screenshot_*.png")))


def this_device(preview):
    def scenario():
        with display.Copy(f"this-device-{'viewer' if preview else 'snackbar'}") as app:
            app.write_prefs({"locale": "en", "preview_captures": preview})
            app.start("-v")
            x, y, w, h = app.resize(700, 700)
            app.press("Screen", in_popup=False)
            app.wait_for("This Device", role="push button")
            time.sleep(0.5)
            shown = app.screenshot("before-capture")
            # A place in the window where nothing moves (the navigation's empty end).
            spot = (x + 100, y + h - 60)
            before = screenshots(app.gallery_dir)

            app.press("This Device", role="push button")
            app.wait_window_hidden()
            # Back where it stood, at its size.
            assert list(app.wait_window().extents) == [x, y, w, h], app.wait_window().extents
            deadline = time.monotonic() + display.WAIT
            while not screenshots(app.gallery_dir) - before:
                assert time.monotonic() < deadline, "no picture of this device in the gallery"
                time.sleep(0.2)
            (picture,) = screenshots(app.gallery_dir) - before
            assert display.png_size(picture) == display.png_size(shown), (picture, display.png_size(picture))
            # Grabbed while the window was away: the screen behind it, not the window.
            assert display.png_pixel(picture, *spot) != display.png_pixel(shown, *spot), picture
            prefs = app.wait_prefs(lambda p: p.get("gallery_items"), what="a gallery item")
            items = [json.loads(text) for text in prefs["gallery_items"]]
            newest = max(items, key=lambda item: item["timestamp"])
            assert newest["fileName"] == os.path.basename(picture), (newest, picture)
            assert not newest.get("fingerprint"), newest

            if preview:
                app.wait_for("Close", role="push button")
            else:
                app.wait_for("Screenshot added to Gallery", role="label")
                app.press("Open", role="push button")
            # The viewer: this device's pictures, named as such.
            app.wait_for("This Device", role="label")
            app.screenshot("viewer", window_only=True)
            assert app.stop() == 0
    scenario.__name__ = f"this_device_{'viewer' if preview else 'snackbar'}"
    return scenario


display.run(pull_to_refresh, this_device(True), this_device(False))
