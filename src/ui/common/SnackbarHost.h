#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

namespace kestrine {

// The one snackbar of the window. A new message replaces the shown one at once (nothing queues);
// each stays for its duration unless the user acts on it or closes it. While an assistive
// technology reads the window a message stays until it is acted on, closed or replaced: someone
// moving through the window by screen reader cannot reach its action or close button in four
// seconds. QML shows the current message as plain text, since messages may carry a peer's words.
class SnackbarHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ isShown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool error READ isError NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    // The close icon stands exactly where there is no action.
    Q_PROPERTY(bool showCloseIcon READ showCloseIcon NOTIFY changed)
    // Counts the messages shown, so the view can tell a replacement from the message it has.
    Q_PROPERTY(int serial READ serial NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds kDefaultDuration{4000};

    // assistiveTechnologyActive is asked at each message; by default, whether Qt's accessibility
    // bridge is in use.
    explicit SnackbarHost(std::chrono::milliseconds duration = kDefaultDuration,
                          std::function<bool()> assistiveTechnologyActive = {}, QObject *parent = nullptr);

    void showInfo(const QString &text, const QString &actionLabel = {}, std::function<void()> action = {});
    void showError(const QString &text, const QString &actionLabel = {}, std::function<void()> action = {});

    bool isShown() const { return m_shown; }
    QString text() const { return m_text; }
    bool isError() const { return m_error; }
    QString actionLabel() const { return m_actionLabel; }
    bool showCloseIcon() const { return !m_hasAction; }
    int serial() const { return m_serial; }

    // The action button: hides the message, then runs its action.
    Q_INVOKABLE void triggerAction();
    // The close icon or a swipe.
    Q_INVOKABLE void dismiss();

signals:
    void changed();

private:
    void show(bool error, const QString &text, const QString &actionLabel, std::function<void()> action);

    QTimer m_timer;
    std::function<bool()> m_assistiveTechnologyActive;
    bool m_shown = false;
    bool m_error = false;
    QString m_text;
    QString m_actionLabel;
    std::function<void()> m_action;
    // Kept after the message hides, so the view does not change while it fades out.
    bool m_hasAction = false;
    int m_serial = 0;
};

} // namespace kestrine
