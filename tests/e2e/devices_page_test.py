"""The devices page of the real program: a pointer drag of the first tile's handle onto the third,
and Ctrl+Down on a focused tile, reach the preferences' order (the drag with one write, at the
drop). Screenshots of the page at 540 and 541 px wide (tiles flat, then rounded and inset)."""

import json
import time

import display

NAMES = ["Office", "Laptop", "Studio"]


def record(n, name):
    return json.dumps({"id": str(n), "fingerprint": "%040x" % n, "ip": "10.9.0.%d" % n, "port": 49283,
                       "alias": name, "deviceType": "linux", "pairId": "pair-%d" % n})


def order(prefs):
    return [json.loads(text)["alias"] for text in prefs.get("devices") or []]


def reorder():
    with display.Copy("devices-page") as app:
        app.write_prefs({"locale": "en", "devices": [record(i + 1, name) for i, name in enumerate(NAMES)]})
        app.start()
        app.resize(700, 700)
        app.press("Devices", in_popup=False)
        first = app.wait_for("Office", role="push button")
        third = app.wait_for("Studio", role="push button")
        time.sleep(0.5)

        # The handle is the tile's last 36 px; it is let go low on the third tile.
        x, y, w, h = first.extents
        tx, ty, tw, th = third.extents
        with display.FileWrites(app.prefs_path) as writes:
            app.pointer_drag((x + w - 18, y + h // 2), (tx + tw - 18, ty + th // 2 + 8))
            app.wait_prefs(lambda p: order(p) == ["Laptop", "Studio", "Office"], what="the order after the drag")
            time.sleep(1.5)  # a second write would come with the first
            assert writes.count() == 1, f"{writes.count()} writes of the preferences for one drop"

        # Ctrl+Down on a focused tile: a tap focuses it (and opens its editor, closed with Escape).
        app.press("Laptop", role="push button", in_popup=False)
        app.wait_for("Laptop", role="dialog")
        app.key("Escape")
        app.wait_gone("Laptop", role="dialog")
        app.key("ctrl+Down")
        app.wait_prefs(lambda p: order(p) == ["Studio", "Laptop", "Office"], what="the order after Ctrl+Down")

        for width in (540, 541):
            app.resize(width, 700)
            time.sleep(0.5)
            app.screenshot(f"devices-page-{width}", window_only=True)
        assert app.stop() == 0


display.run(reorder)
