#pragma once

#include "core/state/Container.h"
#include "core/startup/Platform.h"
#include "core/records/Records.h"

#include <qcoro/qcorotask.h>

namespace kestrine {

// The capture job, after the capture route answered 200: grabs the screen into the gallery
// folder and pushes the PNG back to the asker, or tells the asker that the grab failed. The grab
// and the push log their own failures; anything else throws, for the caller to log.
QCoro::Task<> runRemoteCapture(Container &ref, QString callerIp, FavoriteDevice record, CaptureDto capture);

// Grabs the screen through the installed capture call into `path`; true only when a complete,
// non-empty file is there. Never throws; a failure of the call is logged.
QCoro::Task<bool> grabScreen(Container &ref, QString path, bool includeCursor, int modeOrMonitor, bool keepFile = true);

// The grab's monitor index, or -1 for the foreground window. A negative monitor with the screen
// mode names no monitor and grabs monitor 0.
int modeOrMonitorOf(const CaptureDto &capture);

// The screenshot name for `now` in the folder, reserved by creating the file: two jobs in the same
// second get two names. Throws GalleryFileError.
QString reserveScreenshotPath(const QString &folder, const DateTime &now);

// Tells the target that its capture failed: NotifyDto {pairId, -1, captureId}. Only logs failures.
QCoro::Task<> sendNotify(Container &ref, QString captureId, QString pairId, Device target);

// The asker's side of a failed capture: an error snackbar naming the device, for code -1 only.
void showRemoteCaptureFailed(Container &ref, const FavoriteDevice &record, const NotifyDto &notify);

// The screen-capture permission: true at once except on macOS.
QCoro::Task<bool> ensureCaptureAccess(Container &ref, Platform platform = buildPlatform());

} // namespace kestrine
