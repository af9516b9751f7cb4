"""The main road on two real copies on a LAN of their own: A adds B by its address and asks to
pair, B's user approves (or declines, or leaves the page with Escape); then A captures B's second
screen from the capture page and the picture lands in A's gallery."""

import glob
import json
import os
import subprocess
import time

import display

A_IP = "10.77.0.11"
B_IP = "10.77.0.12"
# B has two screens of their own sizes, so the picture is known to be B's second one.
B_SCREENS = ["1280x800x24", "1024x768x24"]
B_SECOND = (1024, 768)


def records(prefs, key):
    """A list the preferences keep as JSON texts, one record each."""
    return [json.loads(text) for text in prefs.get(key) or []]


def devices_of(prefs):
    return records(prefs, "devices")


def screenshots(gallery):
    return set(glob.glob(os.path.join(gallery, "Screenshot_*.png")))


def start_pair(a, b):
    """Both copies running; A asks B to pair through Devices → Add Device → Lookup IP Address."""
    # Preview off: the snackbar (the viewer is another screen's).
    a.write_prefs({"locale": "en", "preview_captures": False})
    b.write_prefs({"locale": "en"})
    a.start(wait=False)
    b.start(wait=False)
    for app in (a, b):
        app.wait_window()
        app.wait_log(r"Server started")
    a.press("Devices", in_popup=False)
    a.wait_for("No paired devices", role="label")
    a.press("Add Device", role="push button")
    a.wait_for("Add Device", role="dialog")
    a.press("Lookup IP Address", role="list item")
    a.wait_for("Lookup IP Address", role="dialog")
    a.type_text(B_IP, into="IP[:port] (e.g. 192.168.0.1)")
    a.press("Add", role="push button")
    a.wait_for("Pair with device-b?", role="dialog")
    a.press("Send Pairing Request", role="push button")
    # B: the approval page names A and its address.
    b.wait_for("Pair with this device?", role="label", timeout=60)
    b.wait_for("device-a", role="label")
    b.wait_for(A_IP, role="label")


def throttle(node, rate):
    """Slows what node `node` sends, so a picture takes a while to travel."""
    subprocess.run(["ip", "netns", "exec", display.lan_node(node), "tc", "qdisc", "replace", "dev", "v", "root",
                    "tbf", "rate", rate, "burst", "16kbit", "latency", "2s"], check=True)


def pair_and_capture():
    with display.Copy("device-a", lan=1, hostname="device-a") as a, \
            display.Copy("device-b", lan=2, hostname="device-b", screen=B_SCREENS) as b:
        start_pair(a, b)
        for height in (600, 560):  # regular sizes, then the compact ones below 587
            b.resize(800, height)
            time.sleep(0.5)
            b.screenshot(f"approval-page-{height}", window_only=True)
        b.press("Approve", role="push button")
        b.wait_for("Paired with device-a", role="label")
        a.wait_for("Paired with device-b", role="label", timeout=60)
        b.wait_gone("Pair with this device?", role="label")
        # A lists B on its devices page; both preferences hold the other with a pairing id.
        a.wait_for("device-b", role="push button")
        a.find("Delete", role="push button")
        a_prefs = a.wait_prefs(lambda p: any(d.get("pairId") for d in devices_of(p)), what="B stored on A")
        b_prefs = b.wait_prefs(lambda p: any(d.get("pairId") for d in devices_of(p)), what="A stored on B")
        assert [d["fingerprint"] for d in devices_of(a_prefs)] == [b_prefs["fingerprint"]], a_prefs
        assert [d["fingerprint"] for d in devices_of(b_prefs)] == [a_prefs["fingerprint"]], b_prefs
        b.press("Devices", in_popup=False)
        b.wait_for("device-a", role="push button")
        a.screenshot("devices-page", window_only=True)

        # Capture: A picks B's second monitor and asks for it; the picture comes back into A's
        # gallery, the card showing its progress on the way.
        a.press("Capture", in_popup=False)
        a.press("Screen", in_popup=False)
        if not a.exists("device-b", role="push button"):
            a.press("Refresh", role="push button")
        a.wait_for("device-b", role="push button", timeout=60)
        a.wait_for("Monitor", role="push button", description="1:")
        a.press("Monitor", role="push button")
        a.wait_for("Monitor", role="push button", description="2:")
        a.wait_prefs(lambda p: [d.get("monitor") for d in devices_of(p)] == [1], what="monitor 2 stored on A")
        before = screenshots(a.gallery_dir)
        assert not screenshots(b.gallery_dir)
        a.screenshot("capture-page", window_only=True)
        throttle(2, "64kbit")
        a.press("device-b", role="push button")
        a.wait_for("device-b", role="progress bar", timeout=60)
        a.screenshot("card-with-progress", window_only=True)
        a.wait_gone("device-b", role="progress bar", timeout=120)
        deadline = time.monotonic() + 60
        while not screenshots(a.gallery_dir) - before:
            assert time.monotonic() < deadline, "no picture arrived in A's gallery"
            time.sleep(0.2)
        (picture,) = screenshots(a.gallery_dir) - before
        a_prefs = a.wait_prefs(lambda p: records(p, "gallery_items"), what="a gallery item on A")
        assert display.png_size(picture) == B_SECOND, display.png_size(picture)
        newest = max(records(a_prefs, "gallery_items"), key=lambda item: item["timestamp"])
        assert newest.get("fingerprint") == b_prefs["fingerprint"], newest
        assert newest["fileName"] == os.path.basename(picture), (newest, picture)
        a.wait_for("Screenshot added to Gallery", role="label")
        # Open shows the picture in the viewer, named after the device it came from.
        a.press("Open", role="push button")
        a.wait_for("device-b", role="label")
        a.find("Close", role="push button")
        a.screenshot("viewer", window_only=True)
        assert not screenshots(b.gallery_dir), "B kept a copy"
        assert a.stop() == 0
        assert b.stop() == 0


def declined(how):
    def scenario():
        # Copies of their own names, so the first scenario's screenshots stay.
        with display.Copy(f"device-a-{how}", lan=1, hostname="device-a") as a, \
                display.Copy(f"device-b-{how}", lan=2, hostname="device-b") as b:
            start_pair(a, b)
            if how == "button":
                b.press("Decline", role="push button")
            else:
                b.key("Escape")
            b.wait_gone("Pair with this device?", role="label")
            a.wait_for("device-b: Pairing request declined", role="label", timeout=60)
            time.sleep(1)
            assert not devices_of(a.prefs()), a.prefs()
            assert not devices_of(b.prefs()), b.prefs()
            assert a.stop() == 0
            assert b.stop() == 0
    scenario.__name__ = f"pairing_declined_by_{how}"
    return scenario


display.run(pair_and_capture, declined("button"), declined("escape"))
