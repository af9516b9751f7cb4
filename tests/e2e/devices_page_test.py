"""The devices page of the real program: a paired device moved by Ctrl+Down on its focused tile
reaches the preferences' order. Screenshots of the page at 540 and 541 px wide (tiles flat, then
rounded and inset)."""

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
        app.wait_for("Office", role="push button")
        time.sleep(0.5)

        # Ctrl+Down on a focused tile: a tap focuses it (and opens its editor, closed with Escape).
        app.press("Office", role="push button", in_popup=False)
        app.wait_for("Office", role="dialog")
        app.key("Escape")
        app.wait_gone("Office", role="dialog")
        app.key("ctrl+Down")
        app.wait_prefs(lambda p: order(p) == ["Laptop", "Office", "Studio"], what="the order after Ctrl+Down")

        for width in (540, 541):
            app.resize(width, 700)
            time.sleep(0.5)
            app.screenshot(f"devices-page-{width}", window_only=True)
        assert app.stop() == 0


display.run(reorder)
