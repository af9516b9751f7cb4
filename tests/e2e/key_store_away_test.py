"""A device whose private key the user's keyring protects, started once while that keyring fails
it: the identity stays as it is byte for byte, the server stays stopped, the log and the user are
told why, and the home page offers the server's restart; with the keyring answering again the next
start serves the same identity.

The keyring is the session's gnome-keyring; for the start without it, libsecret is pointed at a bus
name nobody owns (SECRET_SERVICE_BUS_NAME), so every call the program makes to it fails."""

import json

import display

AWAY = {"SECRET_SERVICE_BUS_NAME": "org.kestrine.test.NoKeyring"}
# Where the window stood and how large it was: saved whenever the user moves or resizes it.
WINDOW = {"window_pos_x", "window_pos_y", "window_width", "window_height"}


def stored_apart_from_the_window(app):
    """The preferences file as stored (the key text byte for byte), the window's geometry aside."""
    with open(app.prefs_path, "rb") as stored:
        return {key: value for key, value in json.loads(stored.read()).items() if key not in WINDOW}


def key_store_away_keeps_the_identity():
    with display.Copy("key-store-away") as app:
        app.start("-v")
        app.wait_log(r"\[Server\] Server started\.")
        assert app.prefs()["key"].startswith("k2:secret-service:"), app.prefs()["key"][:24]
        assert app.stop() == 0
        before = stored_apart_from_the_window(app)
        key_piece = app.prefs()["key"][20:60]

        app.start("-v", env=AWAY)
        app.wait_log(r"WARNING\] \[Init\] The stored private key was protected by the Secret Service, which is not "
                     r"available \(the Secret Service refused the lookup")
        app.wait_log(r"Error shown to the user")
        # The server problem on the home page, with its restart: in the side rail when wide, in the
        # header when compact.
        reason = app.find(name_re=r"The device's private key is kept by the Secret Service.*", role="label")
        app.find("Restart Server", role="list item")
        app.screenshot("server-problem")
        log = app.log()
        assert app.log_count(r"Server started") == 0, log
        assert key_piece not in log
        # The restart asks the keyring again, which still fails: the reason again, nothing started.
        app.resize(600, 800)
        app.press("Restart Server", role="push button", in_popup=False)
        app.press("Restart Server", role="push button", in_popup=True)
        app.wait_log(r"The Secret Service is still not available")
        app.find(reason.name, role="label")
        assert app.log_count(r"Server started") == 0, app.log()
        assert app.stop() == 0
        assert stored_apart_from_the_window(app) == before, "the preferences changed while the keyring was away"

        app.start("-v")
        app.wait_log(r"\[Server\] Server started\.")
        assert not app.exists("Restart Server", role="push button")
        assert app.stop() == 0
        assert stored_apart_from_the_window(app) == before, "the preferences changed when the keyring came back"


display.run(key_store_away_keeps_the_identity)
