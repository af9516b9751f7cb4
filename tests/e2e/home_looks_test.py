"""Screenshots of the home window for a human look (written as artefacts): 700 px wide (side panel)
and 699 px (app bar, drawer, bottom bar, the capture options sheet), light and dark, and in
Arabic, right to left, with a snackbar. Checks the layout each width must have, and that Arabic
mirrors it."""

import json
import os
import tempfile

import display


def texts(language):
    with open(os.path.join(os.environ["KESTRINE_SOURCE_DIR"], "assets", "i18n", f"{language}.json"),
              encoding="utf-8") as f:
        tree = json.load(f)
    return {"tabs": [tree["capture"]["title"], tree["gallery"]["title"], tree["devicesPage"]["title"]],
            "menu": tree["common"]["menu"], "close": tree["common"]["close"],
            "options": tree["captureOptions"]["title"], "settings": tree["settings"]["title"]}


def tab_centres(app, tabs):
    return [app.find(tab, interactive=True, in_popup=False).extents for tab in tabs]


def shots(app, label, words, right_to_left=False):
    tabs, menu = words["tabs"], words["menu"]

    app.resize(700, 640)
    app.wait_gone(menu, role="push button")
    places = tab_centres(app, tabs)
    # The side panel: the tabs one above the other, at the window's leading edge.
    assert places[0][1] < places[1][1] < places[2][1], places
    window = app.wait_window().extents
    leading_half = [(x + w // 2 > window[0] + window[2] // 2) == right_to_left for x, _, w, _ in places]
    assert all(leading_half), f"side panel not at the leading edge: {places} in {window}"
    app.screenshot(f"{label}-700", window_only=True)

    app.resize(699, 640)
    app.wait_for(menu, role="push button")
    places = tab_centres(app, tabs)
    # The bottom bar: the tabs side by side, the first at the leading end.
    assert places[0][1] == places[1][1] == places[2][1], places
    in_order = places[0][0] > places[1][0] > places[2][0] if right_to_left else places[0][0] < places[1][0] < places[2][0]
    assert in_order, f"bottom bar order: {places}"
    app.screenshot(f"{label}-699", window_only=True)

    # The modal drawer of the compact layout.
    app.press(menu, role="push button")
    app.wait_for(tabs[1], interactive=True, in_popup=True)
    app.screenshot(f"{label}-699-drawer", window_only=True)
    app.key("Escape")
    app.wait_gone(tabs[1], interactive=True, in_popup=True)

    # The capture options sheet, centred over the compact window.
    app.press(words["options"], role="push button")
    close = app.wait_for(words["close"], role="push button", in_popup=True)
    window = app.wait_window().extents
    centre = close.extents[0] + close.extents[2] // 2
    assert abs(centre - (window[0] + window[2] // 2)) <= 2, f"sheet not centred: {close.extents} in {window}"
    app.screenshot(f"{label}-699-options", window_only=True)
    app.key("Escape")
    app.wait_gone(words["close"], role="push button", in_popup=True)


def snackbar_shot(app, label, words, right_to_left=False):
    """Two images dropped: the snackbar, its close button at the trailing end."""
    with tempfile.TemporaryDirectory() as folder:
        files = [os.path.join(folder, name) for name in ("a.png", "b.png")]
        for path in files:
            display.write_png(path)
        assert app.drop_files(files) == "copy"
        bar = app.wait_for(role="alert")
    close = app.find(words["close"], role="push button")
    bar_centre = bar.extents[0] + bar.extents[2] // 2
    at_trailing_end = close.extents[0] < bar_centre if right_to_left else close.extents[0] > bar_centre
    assert at_trailing_end, f"close button {close.extents} on the wrong side of the snackbar {bar.extents}"
    # The window is compact here: the message stands above the bottom bar's tabs.
    tabs_top = min(y for _, y, _, _ in tab_centres(app, words["tabs"]))
    assert bar.extents[1] + bar.extents[3] <= tabs_top, f"snackbar {bar.extents} over the bottom bar at y={tabs_top}"
    app.screenshot(f"{label}-snackbar", window_only=True)


def pushed_page_shot(app, label, words, back, right_to_left=False):
    """The settings page over home: its back button at the leading end."""
    app.press(words["settings"], role="push button", in_popup=False)
    button = app.wait_for(back, role="push button").extents
    window = app.wait_window().extents
    at_leading_end = (button[0] > window[0] + window[2] // 2) == right_to_left
    assert at_leading_end, f"back button {button} not at the leading end of {window}"
    app.screenshot(f"{label}-settings", window_only=True)
    app.key("Escape")
    app.wait_gone(back, role="push button")


def light_and_dark():
    for theme in ("light", "dark"):
        with display.Copy(f"looks-{theme}") as app:
            app.write_prefs({"theme_mode": theme})
            app.start()
            shots(app, f"home-{theme}", texts("en"))
            snackbar_shot(app, f"home-{theme}", texts("en"))
            pushed_page_shot(app, f"home-{theme}", texts("en"), "Back")


def arabic_right_to_left():
    with display.Copy("looks-ar") as app:
        # A user who chose Arabic earlier: no first-start translation notice over the settings page.
        app.write_prefs({"locale": "ar", "gallery_path": os.path.join(app.data_dir, "Gallery")})
        app.start()
        shots(app, "home-ar", texts("ar"), right_to_left=True)
        snackbar_shot(app, "home-ar", texts("ar"), right_to_left=True)
        pushed_page_shot(app, "home-ar", texts("ar"), "رجوع", right_to_left=True)


display.run(light_and_dark, arabic_right_to_left)
