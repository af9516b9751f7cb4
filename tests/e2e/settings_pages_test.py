"""The settings, network settings, colour and diagnostics screens of the real program, in a
namespace of its own, driven through the accessibility tree as a user (or a screen reader) would."""

import json
import os
import re
import subprocess
import time

import display


def texts(language):
    with open(os.path.join(os.environ["KESTRINE_SOURCE_DIR"], "assets", "i18n", f"{language}.json"),
              encoding="utf-8") as f:
        return json.load(f)


def listening_ports(app):
    out = subprocess.run(["nsenter", f"--net=/proc/{app.pid}/ns/net", "ss", "-ltnH"],
                         capture_output=True, text=True, check=True).stdout
    return {int(m.group(1)) for m in re.finditer(r":(\d+)\s", out)}


def assert_every_control_named(app, where):
    unnamed = display.unnamed_controls(app.dump())
    assert not unnamed, f"{where}: controls without a name: {unnamed}"


def start_at_the_top(app):
    """Starts the program with its window at the top of the screen (a first start centres it), so
    that open_settings can make it as tall as the screen."""
    app.write_prefs({"window_pos_x": 0.0, "window_pos_y": 0.0})
    app.start("-v")


def open_settings(app):
    # Tall enough for the whole page: the harness finds only what is on screen.
    app.resize(900, 1040)
    app.press("Settings")
    app.wait_for("Port & Discovery", interactive=True)


def save_network_field(app, field, text):
    app.press("Port & Discovery")
    app.wait_for(field, interactive=True)
    app.press(field)
    app.key("ctrl+a")
    app.type_text(text)
    app.key("Return")
    app.wait_gone(field, interactive=True)


def network_settings():
    with display.Copy("network") as app:
        start_at_the_top(app)
        app.wait_log(r"Server started\. \(Port: 49283, HTTPS only\)")
        open_settings(app)
        assert_every_control_named(app, "settings page")
        app.screenshot("settings-light", window_only=True)

        app.press("Port & Discovery")
        app.wait_for("Port", interactive=True)
        assert_every_control_named(app, "network dialog")
        app.screenshot("network-dialog-light", window_only=True)
        # Update Firewall Rules: what happened shows over the open dialog and nothing is saved.
        # Only where no ufw is installed: a real one would change this machine's firewall settings.
        if not any(os.path.exists(path) for path in ("/usr/sbin/ufw", "/sbin/ufw")):
            before = app.prefs()
            app.press("Update Firewall Rules")
            app.wait_for("No firewall tool (ufw) found, nothing changed.", role="label")
            app.find("Port", interactive=True)
            app.screenshot("network-dialog-firewall-light", window_only=True)
            assert app.prefs() == before, app.prefs()
        app.key("Escape")
        app.wait_gone("Port", interactive=True)

        # Port 50001: stored, the server moves, the listener follows.
        save_network_field(app, "Port", "50001")
        app.wait_prefs(lambda p: p.get("port") == 50001, what="port 50001")
        app.wait_log(r"Server started\. \(Port: 50001, HTTPS only\)")
        app.wait_log(r"\[UDP\] (Restarting|Starting) multicast listener on 50001")
        assert 50001 in listening_ports(app), listening_ports(app)
        app.wait_for("50001")

        # 0 would bind a random port: it saves 49283.
        save_network_field(app, "Port", "0")
        app.wait_prefs(lambda p: p.get("port") == 49283, what="port 49283")
        app.wait_log(r"Server started\. \(Port: 49283, HTTPS only\)(?![\s\S]*Port: 50001)")

        # A group outside 224.0.0.0/4 is refused; the old group stays.
        save_network_field(app, "IP[:port] (e.g. 224.0.0.192)", "10.0.0.1")
        app.wait_for("Invalid multicast group", role="label")
        assert app.prefs().get("multicast_group", "224.0.0.192") == "224.0.0.192", app.prefs()

        # Quick preview: a click and a screen reader's action each flip the stored value.
        assert app.prefs().get("preview_captures", True) is True
        assert app.toggle("Quick preview") is False
        app.wait_prefs(lambda p: p.get("preview_captures") is False, what="preview_captures false")
        app.press("Quick preview", via="action")
        app.wait_prefs(lambda p: p.get("preview_captures") is True, what="preview_captures true")

        # The log of all that, and this device.
        app.press("Network log & info")
        app.wait_for("Copy", interactive=True)
        assert app.find_all(name_re=r"\[UDP\] Restarting multicast listener on 50001$", role="label")
        app.screenshot("diagnostics-log-light", window_only=True)
        app.press("System info")
        app.wait_for(name_re=r"^Linux\n")
        app.screenshot("diagnostics-info-light", window_only=True)
        assert app.stop() == 0


def colours_theme_and_diagnostics():
    with display.Copy("looks") as app:
        start_at_the_top(app)
        app.wait_log(r"Server started")
        open_settings(app)

        # Colour: a swatch applies at once, Cancel puts dynamic colours back.
        app.press("Primary color")
        app.wait_for("Dynamic", interactive=True)
        assert app.toggle("Dynamic") is False
        app.wait_for("#E91E63", interactive=True)
        app.screenshot("colour-dialog-light", window_only=True)
        app.press("#E91E63")
        app.wait_prefs(lambda p: p.get("primary_color") == 0xFFE91E63, what="the pink swatch")
        app.press("Cancel")
        app.wait_prefs(lambda p: "primary_color" not in p, what="dynamic colours again")

        # Dark theme, then the same screens again.
        app.press("Theme")
        app.press("Dark")
        app.wait_prefs(lambda p: p.get("theme_mode") == "dark", what="dark theme")
        app.wait_for("Dark", role="label")
        app.screenshot("settings-dark", window_only=True)
        app.press("Port & Discovery")
        app.wait_for("Port", interactive=True)
        app.screenshot("network-dialog-dark", window_only=True)
        app.key("Escape")
        app.press("Primary color")
        app.wait_for("Dynamic", interactive=True)
        assert app.toggle("Dynamic") is False
        app.screenshot("colour-dialog-dark", window_only=True)
        app.press("OK")
        app.wait_prefs(lambda p: p.get("primary_color") == 0xFF2196F3, what="blue kept")

        # Diagnostics: the log and this device.
        app.press("Network log & info")
        app.wait_for("Network Log & Info", role="page tab")
        assert_every_control_named(app, "diagnostics")
        app.screenshot("diagnostics-log-dark", window_only=True)
        app.press("System info")
        os_text = app.find(name_re=r"^Linux\n").name
        assert "machine" not in app.find(name_re=r"^\{product: ").name.lower()
        app.screenshot("diagnostics-info-dark", window_only=True)
        assert os_text.startswith("Linux\n"), os_text
        assert app.stop() == 0


def reset_keeps_foreign_files():
    with display.Copy("reset") as app:
        app.start("-v")
        app.wait_log(r"Server started")
        assert app.stop() == 0
        # The user pointed the gallery at a folder of their own.
        pictures = os.path.join(app.session["HOME"], "Pictures")
        os.makedirs(pictures, exist_ok=True)
        for name in ("holiday.jpg", "letter.txt"):
            with open(os.path.join(pictures, name), "w") as f:
                f.write("mine")
        app.write_prefs({"gallery_path": pictures})
        start_at_the_top(app)
        app.wait_log(r"Server started")
        open_settings(app)
        app.press("Network log & info")
        app.press("System info")
        app.press("Reset")
        app.wait_for("Reset settings?", role="dialog")
        app.press("OK")
        app.wait_prefs(lambda p: "gallery_path" not in p, what="the preferences to be emptied")
        for name in ("holiday.jpg", "letter.txt"):
            assert os.path.exists(os.path.join(pictures, name)), name
        assert app.stop() == 0


def help_page(app, label):
    # The link sits in the capture page's hidden section, below the fold while it slides open.
    app.press("Show More")
    app.press("Need help?", via="action")
    app.wait_for("Visit the website", interactive=True)
    assert_every_control_named(app, "help page")
    # Words only: the text shows, no link in it.
    assert app.find(name_re=r"Installation").role == "label"
    app.screenshot(label, window_only=True)
    app.press("Back")
    app.wait_gone("Visit the website", interactive=True)


def about_page():
    with display.Copy("about") as app:
        app.start("-v")
        app.wait_log(r"Server started")
        app.resize(900, 1040)
        help_page(app, "help-light")
        app.press("About")
        app.wait_for("Version: 1.0.0", role="label")
        assert_every_control_named(app, "about page")
        app.screenshot("about-light", window_only=True)
        app.press("Licenses")
        app.press("Boost", role="list item")
        app.wait_for(name_re=r"^Boost Software License - Version 1\.0")
        assert app.stop() == 0


def compact_dark_and_arabic():
    """The same screens 420 px wide, in Arabic (right to left) and dark, for a human look."""
    tr = texts("ar")
    settings = tr["settings"]
    with display.Copy("compact-ar") as app:
        app.write_prefs({"locale": "ar", "theme_mode": "dark"})
        app.start("-v")
        app.wait_log(r"Server started")
        app.resize(420, 900)
        app.press(settings["title"])
        # A first start in a translation nobody reviewed: the notice, then the language dialog.
        notice = tr["translationNotice"]
        app.wait_for(notice["noticeTitle"], role="dialog")
        app.screenshot("translation-notice-ar-compact", window_only=True)
        app.press(tr["common"]["ok"])
        app.wait_for(notice["editTranslation"], interactive=True)
        app.screenshot("language-dialog-ar-compact", window_only=True)
        # Edit Translation: the Arabic file, saved where the user picks (home: there is no
        # documents folder here).
        app.press(notice["editTranslation"])
        app.find("Save As", role="dialog")
        suggested = app.text("File name:", role="text")
        assert suggested.endswith("Kestrine (ar).json"), suggested
        app.press("Save", role="push button", within="Save As")
        saved = os.path.join(app.session["HOME"], "Kestrine (ar).json")
        deadline = time.monotonic() + 30
        while not os.path.exists(saved):
            assert time.monotonic() < deadline, "the language file was not saved"
            time.sleep(0.1)
        with open(saved, "rb") as f, open(os.path.join(os.environ["KESTRINE_SOURCE_DIR"], "assets", "i18n",
                                                       "ar.json"), "rb") as shipped:
            assert f.read() == shipped.read()
        app.wait_for(notice["editTranslation"], interactive=True)
        app.key("Escape")
        app.wait_gone(notice["editTranslation"], interactive=True)
        app.wait_for(settings["portAndDiscovery"], interactive=True)
        assert_every_control_named(app, "settings page, Arabic")
        app.screenshot("settings-ar-compact", window_only=True)

        app.press(settings["portAndDiscovery"])
        app.wait_for(tr["networkSettings"]["port"], interactive=True)
        app.screenshot("network-dialog-ar-compact", window_only=True)
        app.key("Escape")
        app.wait_gone(tr["networkSettings"]["port"], interactive=True)

        app.press(settings["primaryColor"])
        app.wait_for(settings["primaryColorLabels"]["dynamic"], interactive=True)
        assert app.toggle(settings["primaryColorLabels"]["dynamic"]) is False
        app.wait_for("#E91E63", interactive=True)
        app.screenshot("colour-dialog-ar-compact", window_only=True)
        app.press(tr["common"]["cancel"])
        app.wait_prefs(lambda p: "primary_color" not in p, what="dynamic colours again")

        # The last row, below the fold of the compact window: a screen reader's press reaches it.
        app.press(settings["networkLogEntry"], via="action")
        app.wait_for(tr["networkLog"]["systemInfo"], interactive=True)
        app.screenshot("diagnostics-log-ar-compact", window_only=True)
        app.press(tr["networkLog"]["systemInfo"])
        app.wait_for(name_re=r"^Linux\n")
        app.screenshot("diagnostics-info-ar-compact", window_only=True)
        assert app.stop() == 0

    with display.Copy("about-dark") as app:
        app.write_prefs({"theme_mode": "dark"})
        app.start("-v")
        app.wait_log(r"Server started")
        app.resize(900, 1040)
        help_page(app, "help-dark")
        app.press("About")
        app.wait_for("Version: 1.0.0", role="label")
        app.screenshot("about-dark", window_only=True)
        app.resize(420, 900)
        app.wait_for("Licenses", interactive=True)
        app.screenshot("about-dark-compact", window_only=True)
        assert app.stop() == 0


display.run(network_settings, colours_theme_and_diagnostics, reset_keeps_foreign_files, about_page,
            compact_dark_and_arabic)
