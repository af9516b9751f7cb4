/*
 * Opens the shared QML confirmation and text input dialogs through the dialog host, passing their
 * texts as properties. Each turns the value the dialog closes with into a typed answer. A dialog
 * closed without an answer, or one that answers with a value of the wrong type, yields none.
 */
#include "ui/dialogs/CommonDialogs.h"

#include "ui/common/DialogHost.h"
#include "ui/common/QmlModules.h"

namespace kestrine {

namespace {

std::optional<bool> asBool(const std::optional<QVariant> &answer)
{
    // Only a real bool counts: an answer of any other type, such as the string "true", gives none
    // rather than being converted.
    if (!answer || answer->metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return answer->toBool();
}

} // namespace

QCoro::Task<std::optional<bool>> showConfirmDialog(DialogHost &dialogs, QString title, QString message)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("message"), message);
    co_return asBool(
        co_await dialogs.open(qmlFile(QStringLiteral("Dialogs"), QStringLiteral("ConfirmDialog.qml")), properties));
}

QCoro::Task<std::optional<bool>> showConfirmSheet(DialogHost &dialogs, QString title, QString message,
                                                  QString confirmLabel, bool destructive)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("message"), message);
    properties.insert(QStringLiteral("confirmLabel"), confirmLabel);
    properties.insert(QStringLiteral("destructive"), destructive);
    // The bool reaches the caller unchanged; none here is what callers take as a refusal, same as
    // Cancel.
    co_return asBool(
        co_await dialogs.open(qmlFile(QStringLiteral("Dialogs"), QStringLiteral("ConfirmSheet.qml")), properties));
}

QCoro::Task<std::optional<QString>> showTextInputDialog(DialogHost &dialogs, QString title, QString initialText)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("text"), initialText);
    const std::optional<QVariant> answer =
        co_await dialogs.open(qmlFile(QStringLiteral("Dialogs"), QStringLiteral("TextInputDialog.qml")), properties);
    // The same rule as asBool, applied to text: a non-string answer is none, not an empty string.
    if (!answer || answer->metaType() != QMetaType::fromType<QString>())
        co_return std::nullopt;
    // Only the ends are trimmed: "  my notes " becomes "my notes", and an answer of only spaces
    // becomes "", which is still a value and not none.
    co_return answer->toString().trimmed();
}

} // namespace kestrine
