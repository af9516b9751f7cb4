"""The gallery tab and the image viewer of the real program, with a gallery seeded before the
start (files and "gallery_items"), driven through the accessibility tree."""

import hashlib
import json
import os
import random
import struct
import subprocess
import time
import urllib.parse
import zlib

import display

HERE = os.path.dirname(os.path.abspath(__file__))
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


def noise_png(path, width, height):
    """A PNG of random pixels: it does not compress, so its size is known in advance."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rng = random.Random(7)
    raw = b"".join(b"\0" + rng.randbytes(width * 3) for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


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


def assert_controls_named(app):
    """Every control on screen has a name of its own (a screen reader tells them apart)."""
    controls = [n for n in app.dump() if n.interactive and n.showing]
    assert display.unnamed_controls(controls) == [], display.format_dump(display.unnamed_controls(controls))
    names = [n.name for n in controls]
    assert len(names) == len(set(names)), sorted(n for n in names if names.count(n) > 1)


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
        assert_controls_named(app)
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
        formats, clip = app.clipboard()
        assert "image/png" in formats, formats
        assert clip is not None and clip.startswith(b"\x89PNG"), formats

        # Delete moves it to the trash; Undo brings it back.
        app.key("Delete")
        message = app.find("Moved to Trash", role="label").extents
        # The message stands above the bottom bar, which stays pressable.
        bar_top = app.find("Share", role="push button").extents[1]
        assert message[1] + message[3] <= bar_top, f"snackbar {message} over the bottom bar at y={bar_top}"
        app.screenshot("viewer-undo", window_only=True)
        app.wait_prefs(lambda p: any(json.loads(t).get("whenDeleted") for t in p.get("gallery_items", [])),
                       what="whenDeleted to be set")
        app.press("Undo", role="push button")
        app.find("Restored", role="label")
        app.close_message("Restored")
        app.wait_prefs(lambda p: not any(json.loads(t).get("whenDeleted") for t in p.get("gallery_items", [])),
                       what="whenDeleted to be cleared")

        # Escape closes the viewer.
        app.key("Escape")
        app.wait_gone("Close", role="push button")
        app.find("Shot #1 50%.png", role="push button")

        app.key("ctrl+q")
        assert app.wait_exit() == 0


RED = ITEMS[0][5][2]


def colour_span(line, rgb, start):
    """Where a colour lies on a line of pixels that begins at `start`: (first, last) or None."""
    at = [i for i, p in enumerate(line) if all(abs(a - b) <= 12 for a, b in zip(p, rgb))]
    return (start + at[0], start + at[-1]) if at else None


def red_span(app, y, left, width):
    """Where the first image (red) lies on one row of the screen: (first x, last x) or None."""
    return colour_span(app.pixels(left, y, width, 1)[0], RED, left)


def shown_size(app, rgb):
    """The size of the one-coloured image the viewer shows, measured through its centre."""
    x, y, w, h = app.wait_window().extents
    deadline = time.monotonic() + display.WAIT
    while True:
        across = colour_span(app.pixels(x, y + h // 2, w, 1)[0], rgb, x)
        down = colour_span([r[0] for r in app.pixels(x + w // 2, y, 1, h)], rgb, y)
        if across and down:
            return across[1] - across[0] + 1, down[1] - down[0] + 1
        assert time.monotonic() < deadline, "the image is not shown"
        time.sleep(0.2)


def wait_span(app, y, left, width, check, what):
    deadline = time.monotonic() + display.WAIT
    while True:
        span = red_span(app, y, left, width)
        if span and check(span):
            return span
        assert time.monotonic() < deadline, f"{what}: the image spans {span} on row {y}"
        time.sleep(0.2)


def viewer_gestures():
    """The hover arrows (named, pressable through the tree), a double click zooming in and out,
    a drag panning the zoomed image, the wheel zooming, and a vertical drag closing the viewer;
    all with the pointer (XTest). A pinch cannot be made through XTest: it is driven by touch
    points in tests/ui/viewer (test_viewer_gestures)."""
    with display.Copy("gestures") as app:
        seed(app)
        app.start("-v")
        open_gallery(app)
        app.press("Shot #1 50%.png", role="push button")
        app.find(PEER_NAME, role="label")

        # The arrows: only "Next image" on the first image; each pages.
        assert not app.exists("Previous image", role="push button")
        app.press("Next image", role="push button")
        app.find("This Device", role="label")
        app.press("Previous image", role="push button", via="action")
        app.find(PEER_NAME, role="label")
        app.wait_gone("Previous image", role="push button")
        assert_controls_named(app)

        x, y, w, h = app.wait_window().extents
        cx, cy = x + w // 2, y + h // 2
        # A row below the centre, clear of the arrows.
        row = cy + 100
        fitted = wait_span(app, row, x, w, lambda s: s[1] - s[0] > 200, "the image shown")
        width = fitted[1] - fitted[0]
        app.screenshot("gestures-fitted", window_only=True)

        # A double click zooms in around the pointer: the image grows past the window's sides,
        # the arrows go, and Right no longer pages.
        app.double_click_at(cx, cy)
        wait_span(app, row, x, w, lambda s: s[0] <= x + 2 and s[1] >= x + w - 3, "zoomed in")
        app.wait_gone("Next image", role="push button")
        app.screenshot("gestures-zoomed", window_only=True)
        app.key("Right")
        time.sleep(1)
        app.find(PEER_NAME, role="label")

        # A drag pans the zoomed image (its left side comes into the window) and neither pages
        # nor closes.
        app.pointer_drag((cx, cy), (cx + 500, cy))
        panned = wait_span(app, row, x, w, lambda s: s[0] > x + 2, "panned")
        # Zoomed twice around the centre, the left side stood at centre - width; 500 px on.
        assert abs(panned[0] - (cx - width + 500)) <= 16, (panned, cx, width)
        app.find(PEER_NAME, role="label")
        app.find("Close", role="push button")

        # A second double click zooms out to the fitted image.
        app.double_click_at(cx, cy)
        wait_span(app, row, x, w, lambda s: abs(s[0] - fitted[0]) <= 3 and abs(s[1] - fitted[1]) <= 3,
                  "zoomed out")
        app.find("Next image", role="push button")

        # A wheel notch up zooms by 1.2 around the pointer, one down zooms back.
        app.wheel_at(cx, cy, 1)
        wait_span(app, row, x, w, lambda s: abs((s[1] - s[0]) / width - 1.2) < 0.03, "zoomed by the wheel")
        app.wheel_at(cx, cy, -1)
        wait_span(app, row, x, w, lambda s: abs(s[0] - fitted[0]) <= 3 and abs(s[1] - fitted[1]) <= 3,
                  "back by the wheel")

        # A short vertical drag springs back; a long one closes the viewer.
        app.pointer_drag((cx, cy), (cx, cy + 60))
        wait_span(app, row, x, w, lambda s: abs(s[0] - fitted[0]) <= 3 and abs(s[1] - fitted[1]) <= 3,
                  "back after a short drag")
        app.find("Close", role="push button")
        app.pointer_drag((cx, cy), (cx, cy + h // 4))
        app.wait_gone("Close", role="push button")
        app.find("Shot #1 50%.png", role="push button")

        app.key("ctrl+q")
        assert app.wait_exit() == 0


def trash_and_crop():
    with display.Copy("trash-crop") as app:
        gallery = seed(app)
        app.start("-v")
        open_gallery(app)

        # Crop to a square: the same name and item, a square PNG, no other file.
        before = sorted(os.listdir(gallery))
        blue = ITEMS[2][5][2]
        app.press("Shot 3.png", role="push button")
        wide, high = shown_size(app, blue)
        assert wide > high * 1.4, (wide, high)
        app.press("Edit", role="push button")
        app.press("Square", role="push button")
        app.screenshot("crop-page", window_only=True)
        app.press("Save", role="push button")
        app.wait_gone("Square", role="push button")
        path = os.path.join(gallery, "Shot 3.png")
        deadline = time.monotonic() + 30
        while png_size(path) != (250, 250):
            assert time.monotonic() < deadline, png_size(path)
            time.sleep(0.2)
        assert sorted(os.listdir(gallery)) == before
        assert [i["fileName"] for i in stored_items(app)] == [n for _, n, *_ in ITEMS]
        # The viewer shows the square at once.
        deadline = time.monotonic() + display.WAIT
        while True:
            wide, high = shown_size(app, blue)
            if abs(wide - high) <= 2:
                break
            assert time.monotonic() < deadline, (wide, high)
            time.sleep(0.2)
        app.key("Escape")
        app.find("Shot 3.png", role="push button")
        app.screenshot("grid-after-crop", window_only=True)

        # To the trash from the viewer, then deleted for good from the trash.
        # The last of four: the viewer slides back to the third and stays open.
        app.press("own-4.png", role="push button")
        app.press("Delete", role="push button")
        app.find("Moved to Trash", role="label")
        app.find("2026-03-05 09:05:02", role="label")
        app.key("Escape")
        app.wait_gone("Close", role="push button")
        app.press("Trash", role="push button")
        app.find("Empty Trash Now", role="push button")
        app.screenshot("trash", window_only=True)
        app.press("own-4.png", role="push button")
        app.find("30 days left until permanently deleted", role="label")
        app.press("Delete permanently?", role="push button")
        app.find("File: own-4.png", role="label")
        app.press("OK", role="push button")
        app.find("Deleted permanently", role="label")
        app.wait_prefs(lambda p: len(p.get("gallery_items", [])) == 3, what="three items left")
        assert not os.path.exists(os.path.join(gallery, "own-4.png"))
        app.find("Empty", role="label")

        app.key("ctrl+q")
        assert app.wait_exit() == 0


def selection_and_share():
    with display.Copy("share") as app:
        gallery = seed(app)
        shared = os.path.join(app.artefacts, "shown-items.txt")
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=app.session["DBUS_SESSION_BUS_ADDRESS"])
        manager = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "fake_file_manager.py"), shared],
                                   env=env, stdout=subprocess.PIPE, text=True)
        try:
            assert manager.stdout.readline().strip() == "ready"
            app.start("-v")
            open_gallery(app)
            app.long_press("Shot #1 50%.png", role="push button")
            app.find("1 of 4 selected", role="label")
            app.press("own-2.png", role="push button")
            app.find("2 of 4 selected", role="label")
            assert_controls_named(app)
            app.screenshot("selection-bar", window_only=True)
            app.press("Share", role="push button")
            app.wait_gone("2 of 4 selected", role="label")
            deadline = time.monotonic() + 30
            while not os.path.exists(shared):
                assert time.monotonic() < deadline
                time.sleep(0.1)
            uris = open(shared, encoding="utf-8").read().split()
            assert uris == ["file://" + urllib.parse.quote(os.path.join(gallery, n)) for n in
                            ("Shot #1 50%.png", "own-2.png")], uris
            app.key("ctrl+q")
            assert app.wait_exit() == 0
        finally:
            manager.terminate()
            manager.wait()


def crop_under_a_file_size_limit():
    # The program may write 300 KiB per file: its preferences fit, the cropped noise does not.
    program = ["/bin/sh", "-c", 'ulimit -f 300; exec "$0" "$@"', os.environ["KESTRINE_BIN"]]
    with display.Copy("file-limit", program=program) as app:
        gallery = seed(app)
        noisy = os.path.join(gallery, "Shot 3.png")
        noise_png(noisy, 900, 700)
        before = sha256(noisy)
        app.start("-v")
        open_gallery(app)
        app.press("Shot 3.png", role="push button")
        app.press("Edit", role="push button")
        app.press("Square", role="push button")
        app.press("Save", role="push button")
        app.find(name_re=r"^Error: ", role="label")
        assert sha256(noisy) == before
        assert sorted(os.listdir(gallery)) == sorted(n for _, n, *_ in ITEMS)
        app.key("ctrl+q")
        assert app.wait_exit() == 0


def save_as_and_open():
    with display.Copy("save-as") as app:
        gallery = seed(app)
        stubs = os.path.join(app.artefacts, "bin")
        os.makedirs(stubs)
        opened = os.path.join(app.artefacts, "opened.txt")
        with open(os.path.join(stubs, "xdg-open"), "w", encoding="utf-8") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{opened}'\n")
        os.chmod(os.path.join(stubs, "xdg-open"), 0o755)
        # The dialog opens in the user's pictures folder, where a file of that name already lies.
        target_dir = os.path.join(app.session["HOME"], "Pictures")
        os.makedirs(target_dir)
        target = os.path.join(target_dir, "Shot #1 50%.png")
        with open(target, "wb") as f:
            f.write(b"old")
        app.start("-v", env={"PATH": stubs + ":" + os.environ.get("PATH", "/usr/bin:/bin")})
        open_gallery(app)
        app.press("Shot #1 50%.png", role="push button")
        app.press("Menu", role="push button")
        app.press("Save as...", role="menu item")
        app.find("Save As", role="dialog")
        suggested = app.text("File name:", role="text")
        assert suggested.endswith("Shot #1 50%.png"), suggested
        app.press("Save", role="push button", within="Save As")
        app.press("Yes", role="push button")
        app.find("Image saved", role="label")
        with open(target, "rb") as f, open(os.path.join(gallery, "Shot #1 50%.png"), "rb") as g:
            assert f.read() == g.read()
        app.press("Open", role="push button")
        deadline = time.monotonic() + 30
        while not os.path.exists(opened):
            assert time.monotonic() < deadline
            time.sleep(0.1)
        assert open(opened, encoding="utf-8").read().split() == ["file://" + urllib.parse.quote(target)]
        app.key("Escape")
        app.key("ctrl+q")
        assert app.wait_exit() == 0


def tree(language):
    with open(os.path.join(os.environ["KESTRINE_SOURCE_DIR"], "assets", "i18n", f"{language}.json"),
              encoding="utf-8") as f:
        return json.load(f)


def looks():
    """Screenshots for a human look: wide and compact grids, the selection bar, the trash, the
    viewer and the crop page; light in English, dark in Arabic (right to left)."""
    for label, locale, theme in (("en-light", "en", "light"), ("ar-dark", "ar", "dark")):
        words = tree(locale)
        with display.Copy(f"looks-{label}") as app:
            seed(app, locale=locale)
            app.write_prefs({"theme_mode": theme})
            app.start()
            app.resize(1280, 800)
            app.press(words["gallery"]["title"], in_popup=False, interactive=True)
            app.find("Shot #1 50%.png", role="push button")
            app.screenshot(f"{label}-grid-1280", window_only=True)
            app.long_press("own-2.png", role="push button")
            app.press(words["gallery"]["selectAll"], role="push button")
            app.screenshot(f"{label}-selection-1280", window_only=True)
            app.press(words["common"]["cancel"], role="push button")
            app.press("Shot #1 50%.png", role="push button")
            app.find(PEER_NAME, role="label")
            app.screenshot(f"{label}-viewer-1280", window_only=True)
            app.press(words["gallery"]["edit"], role="push button")
            app.find(words["imageEditor"]["square"], role="push button")
            app.screenshot(f"{label}-crop-1280", window_only=True)
            app.press(words["imageEditor"]["cancel"], role="push button")
            app.press(words["gallery"]["delete"], role="push button")
            app.find("This Device" if locale == "en" else words["deviceTypes"][6], role="label")
            app.key("Escape")
            app.wait_gone(words["common"]["close"], role="push button")
            app.press(words["gallery"]["trash"], role="push button")
            app.find(words["gallery"]["emptyTrashNow"], role="push button")
            app.screenshot(f"{label}-trash-1280", window_only=True)
            app.press("Shot #1 50%.png", role="push button")
            app.find(words["gallery"]["restore"], role="push button")
            app.screenshot(f"{label}-viewer-trash-1280", window_only=True)
            app.key("Escape")
            app.press(words["gallery"]["all"], role="push button")
            app.resize(600, 800)
            app.find("own-2.png", role="push button")
            app.screenshot(f"{label}-grid-600", window_only=True)
            app.key("ctrl+q")
            assert app.wait_exit() == 0


display.run(gallery_and_viewer, viewer_gestures, trash_and_crop, selection_and_share, crop_under_a_file_size_limit, save_as_and_open,
            looks)
