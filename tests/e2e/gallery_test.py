"""The gallery tab and the image viewer of the real program, with a gallery seeded before the
start (files and "gallery_items"), driven through the accessibility tree."""

import hashlib
import json
import os
import struct
import time
import zlib

import display

PEER = "a1" * 20
PEER_NAME = "Anna #1 50%"


def png(path, width, height, rgb):
    """A PNG of one colour, with a different colour in its top-left pixel (to see flips)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            row += bytes((255, 255, 255) if (x, y) == (0, 0) else rgb)
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 6)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def item(ident, name, stamp, fingerprint=None, alias=None, deleted=None):
    return json.dumps({"id": ident, "fileName": name, "timestamp": stamp, "fingerprint": fingerprint,
                       "alias": alias, "whenDeleted": deleted})


ITEMS = [
    ("0" * 31 + "1", "Shot #1 50%.png", "2026-03-07T09:05:02.000Z", PEER, PEER_NAME, (320, 200, (200, 30, 30))),
    ("0" * 31 + "2", "own-2.png", "2026-03-06T09:05:02.000Z", None, None, (300, 300, (30, 160, 60))),
    ("0" * 31 + "3", "Shot 3.png", "2026-03-05T09:05:02.000Z", PEER, PEER_NAME, (400, 250, (40, 60, 200))),
    ("0" * 31 + "4", "own-4.png", "2026-03-04T09:05:02.000Z", None, None, (200, 120, (220, 180, 30))),
]


def seed(app, theme=None, locale="en"):
    gallery = os.path.join(app.data_dir, "Gallery")
    os.makedirs(gallery, exist_ok=True)
    for ident, name, stamp, fp, alias, (w, h, rgb) in ITEMS:
        png(os.path.join(gallery, name), w, h, rgb)
    prefs = {"locale": locale, "gallery_path": gallery,
             "gallery_items": [item(i, n, s, fp, a) for i, n, s, fp, a, _ in ITEMS]}
    if theme:
        prefs["theme"] = theme
    app.write_prefs(prefs)
    return gallery


def stored_items(app):
    return [json.loads(t) for t in app.prefs().get("gallery_items", [])]


def open_gallery(app):
    app.press("Gallery", role="list item")
    app.find("Shot #1 50%.png", role="push button")


def gallery_and_viewer():
    with display.Copy("gallery") as app:
        gallery = seed(app)
        app.start("-v")
        open_gallery(app)
        for _, name, *_ in ITEMS:
            app.find(name, role="push button")
        app.screenshot("grid-wide", window_only=True)

        # A source chip filters: the peer's images only.
        app.press(PEER_NAME, role="push button")
        app.wait_gone("own-2.png", role="push button")
        app.find("Shot 3.png", role="push button")
        app.press("All", role="push button")
        app.find("own-2.png", role="push button")

        # The viewer names the sender; Right pages to the next image.
        app.press("Shot #1 50%.png", role="push button")
        app.find(PEER_NAME, role="label")
        app.screenshot("viewer-light", window_only=True)
        app.key("Right")
        app.find("This Device", role="label")
        app.key("Left")
        app.find(PEER_NAME, role="label")

        # Ctrl+C puts a PNG on the clipboard.
        app.key("ctrl+c")
        app.find("Copied to clipboard", role="label")

        # Delete moves it to the trash; Undo brings it back.
        app.key("Delete")
        app.find("Moved to Trash", role="label")
        app.wait_prefs(lambda p: any(json.loads(t).get("whenDeleted") for t in p.get("gallery_items", [])),
                       what="whenDeleted to be set")
        app.press("Undo", role="push button")
        app.find("Restored", role="label")
        app.wait_prefs(lambda p: not any(json.loads(t).get("whenDeleted") for t in p.get("gallery_items", [])),
                       what="whenDeleted to be cleared")

        # Escape closes the viewer.
        app.key("Escape")
        app.wait_gone("Close", role="push button")
        app.find("Shot #1 50%.png", role="push button")

        app.key("ctrl+q")
        assert app.wait_exit() == 0


display.run(gallery_and_viewer)
