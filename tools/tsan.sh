#!/usr/bin/env bash
# Runs the threaded parts once under ThreadSanitizer: the PNG encoder's strips (a thread each), the
# background PNG write on Qt's global thread pool (the screen capture), the gallery's decoding pool,
# the image editor's work on the global pool, and the Secret Service lookup on its own thread.
# Builds only their tests, in build-tsan (ThreadSanitizer cannot share a build with the address
# sanitizer), and runs them; any report fails its test. Not part of CI: the build of its own would
# double the run. The screen capture test needs Xvfb, the Secret Service one dbus-run-session.
# Usage: tools/tsan.sh [--clean]   (--clean: delete build-tsan afterwards; it takes a few GB)
set -euo pipefail
cd "$(dirname "$0")/.."
tests=(test_png_encoder test_screen_capture test_secret_service_lookup test_gallery_images test_image_editor)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRINE_TSAN=ON -DKESTRINE_WERROR=ON >/dev/null
nice cmake --build build-tsan --target "${tests[@]}"
# Qt, GLib and zlib are not built with ThreadSanitizer: it cannot see their locks (QMutex waits on a
# futex), so every QThreadPool or QWaitCondition would be reported as a race inside Qt. The calls
# those libraries make are not watched; our code is, and a race of ours between strips or between
# a pool thread and the GUI thread is still reported. The Secret Service test starts its fake
# service through QProcess with threads running: the child only executes the service, so the
# fork is allowed. Reports to ignore beyond these are listed, each with why, in tools/tsan.supp.
export TSAN_OPTIONS="ignore_noninstrumented_modules=1 die_after_fork=0 halt_on_error=0 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp ${TSAN_OPTIONS:-}"
pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
status=0
ctest --test-dir build-tsan --output-on-failure --timeout 900 -R "$pattern" || status=$?
if [ "${1:-}" = "--clean" ]; then
  rm -rf build-tsan
fi
exit $status
