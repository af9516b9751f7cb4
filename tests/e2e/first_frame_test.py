"""The first frame of the window starts the server, the announcements and the start-up tasks
exactly once, on a real display with the threaded OpenGL render loop (llvmpipe under Xvfb), where
the render thread reports frames faster than the window's thread handles them."""

import time

import display


def first_frame_job_runs_once():
    with display.Copy("first-frame") as app:
        for run in (1, 2):  # a first start (new identity) and a second one
            app.start("-v", env={"QSG_RENDER_LOOP": "threaded", "QSG_INFO": "1"})
            app.wait_log(r"threaded render loop")
            # The start-up tasks follow the first frame after a delay; the autostart step is their first.
            autostart = r"Autostart entry (written|up to date): "
            app.wait_log(autostart)
            time.sleep(3)  # room for a second run of the job to show
            log = app.log()
            assert app.log_count(r"\[Server\] Server started\.") == 1, log
            assert app.log_count(r"Server already running") == 0, log
            assert app.log_count(autostart) == 1, log
            assert app.log_count(r"Listening for sleep and wake-up|Sleep and wake-up are not watched") == 1, log
            assert app.stop() == 0


display.run(first_frame_job_runs_once)
