"""Runs the rounds of bench/first-frame.sh (see there); already inside Xvfb, a temp home and a
namespace. The first frame is the first frame the scene graph reports as rendered, stamped by Qt's
own logging, so both programs are timed the same way."""

import datetime
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

IDLE = 10  # seconds after the start at which memory is read
ENV = dict(os.environ,
           QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true",
           QT_MESSAGE_PATTERN="%{time yyyy-MM-ddTHH:mm:ss.zzz} %{category} %{message}")


def run(program):
    """Seconds from the start to the first rendered frame, and VmRSS in MiB after IDLE seconds."""
    with tempfile.TemporaryFile("w+") as log:
        began = datetime.datetime.now()
        process = subprocess.Popen([program], env=ENV, stdout=log, stderr=subprocess.STDOUT)
        try:
            time.sleep(IDLE - (datetime.datetime.now() - began).total_seconds())
            with open(f"/proc/{process.pid}/status") as status:
                rss = next(int(line.split()[1]) for line in status if line.startswith("VmRSS:")) / 1024
        finally:
            process.send_signal(signal.SIGTERM)
            process.wait(30)
        log.seek(0)
        for line in log:
            if "qt.scenegraph.time.renderloop" in line and "frame rendered" in line.lower():
                frame = datetime.datetime.fromisoformat(line.split()[0])
                return (frame - began).total_seconds(), rss
        sys.exit(f"{program}: no rendered frame in its log")


def main():
    rounds, kestrine, bare = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    run(kestrine)  # the first start makes the identity; a user pays that once
    results = {kestrine: [], bare: []}
    for r in range(rounds):
        for program in ((bare, kestrine) if r % 2 == 0 else (kestrine, bare)):
            results[program].append(run(program))
        print(f"round {r + 1}: kestrine {results[kestrine][-1][0]:.3f} s {results[kestrine][-1][1]:.1f} MiB, "
              f"bare {results[bare][-1][0]:.3f} s {results[bare][-1][1]:.1f} MiB", flush=True)
    time_k, time_b = (statistics.median(t for t, _ in results[p]) for p in (kestrine, bare))
    rss_k, rss_b = (statistics.median(m for _, m in results[p]) for p in (kestrine, bare))
    print(f"first frame: kestrine {time_k:.3f} s, bare window {time_b:.3f} s, ratio {time_k / time_b:.2f} (goal <= 1.3)")
    print(f"idle RSS after {IDLE} s: kestrine {rss_k:.1f} MiB, bare window {rss_b:.1f} MiB, "
          f"ratio {rss_k / rss_b:.2f} (goal <= 1.3)")


main()
