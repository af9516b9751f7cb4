#pragma once

#include "platform/capture/PlatformChannel.h"

namespace kestrine {

// The program's side of the platform capture channel: every failure of a call is caught here,
// so callers only see the truth value.

// Writes a PNG screenshot to imagePath: modeOrMonitor -1 the foreground window, 0 or more the
// monitor with that index. True means the file exists and is complete; a null answer or a failed
// call is false. A file the caller only sends and deletes is asked for as transient (not synced).
QCoro::Task<bool> requestScreenCapture(PlatformChannel &channel, QString imagePath, bool includeCursor,
                                       int modeOrMonitor, bool keepFile = true);

// Centres the main window on the primary display; the answer and any failure are ignored.
QCoro::Task<> centerWindow(PlatformChannel &channel);

// Puts the image file on the clipboard; a null answer or a failed call is false.
QCoro::Task<bool> copyImage(PlatformChannel &channel, QString imagePath);

// The call's answer; a failed call is logged at WARNING and read as the null answer.
QCoro::Task<QVariant> answerOrNull(PlatformChannel &channel, QString method, QVariantMap arguments = {});

// An answer that is exactly `true`; null or any other value is false.
bool isTrueAnswer(const QVariant &answer);

} // namespace kestrine
