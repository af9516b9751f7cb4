#pragma once

#include "core/state/Container.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace kestrine {

// The platform capture call the remote capture job grabs through: writes a PNG of the monitor
// with that index (or of the foreground window for -1) to imagePath; true means the file exists
// and is complete. keepFile false: the caller sends the file and deletes it, so it need not
// survive a crash. Start-up installs the platform's; tests install a fake.
struct ScreenCaptureCall {
    std::function<QCoro::Task<bool>(QString imagePath, bool includeCursor, int modeOrMonitor, bool keepFile)> capture;
    // The macOS screen-capture permission check (asks the user when needed); only consulted on
    // macOS, where a missing one counts as no permission.
    std::function<QCoro::Task<bool>()> ensureAccess;
};

// Without an installed call every grab fails, which the job reports to the asker as a failed
// capture.
extern const Provider<ScreenCaptureCall> screenCaptureProvider;

} // namespace kestrine
