#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrine {

class DialogHost;

// The confirmations and the text input that every screen shares. Each answers none when the
// dialog was closed without a button (Escape, a tap outside), which callers take as a refusal.

// Cancel → false, OK → true.
QCoro::Task<std::optional<bool>> showConfirmDialog(DialogHost &dialogs, QString title, QString message);

// A bottom sheet with one filled button, in error colours when destructive; the button → true.
QCoro::Task<std::optional<bool>> showConfirmSheet(DialogHost &dialogs, QString title, QString message,
                                                  QString confirmLabel, bool destructive);

// The entered text, trimmed (possibly empty); none when cancelled.
QCoro::Task<std::optional<QString>> showTextInputDialog(DialogHost &dialogs, QString title, QString initialText);

} // namespace kestrine
