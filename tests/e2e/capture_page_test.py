"""The capture page of the real program: pulling the page down far enough looks for devices again
(a short pull does not)."""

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


display.run(pull_to_refresh)
