#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

class QQmlEngine;
class QQuickWindow;

namespace kestrine {

// Opens a dialog or sheet over the window and lets a coroutine await how it closed.
//
// The dialog is a QML popup with `signal finished(var answer)`, emitted once when it has closed:
// a button records its answer (`answer = true; close()`), any other way of closing (Escape, a tap
// outside) leaves the answer undefined. The kit's AppDialog and AppBottomSheet do this.
class DialogHost {
public:
    virtual ~DialogHost() = default;

    // The answer a button gave; none when the dialog was dismissed, destroyed with the window, or
    // could not be made. `properties` become the dialog's initial properties; a QObject under
    // "model" is the dialog's view model, which the dialog then owns (and which is deleted with
    // it, or at once when no dialog could be made).
    virtual QCoro::Task<std::optional<QVariant>> open(QUrl source, QVariantMap properties) = 0;
};

// Makes the dialogs from QML files on the window's content item.
class QmlDialogHost : public DialogHost {
public:
    QmlDialogHost(QQmlEngine &engine, QQuickWindow *window);

    QCoro::Task<std::optional<QVariant>> open(QUrl source, QVariantMap properties) override;

private:
    QQmlEngine &m_engine;
    QPointer<QQuickWindow> m_window;
};

// Settles once with the dialog's answer, or with none when the dialog goes away without one.
class DialogAnswer : public QObject {
    Q_OBJECT
public:
    explicit DialogAnswer(QObject *dialog);

    bool isSettled() const { return m_settled; }
    std::optional<QVariant> answer() const { return m_answer; }

signals:
    void settled();

private slots:
    void finish(const QVariant &answer);

private:
    void settle(std::optional<QVariant> answer);

    bool m_settled = false;
    std::optional<QVariant> m_answer;
};

} // namespace kestrine
