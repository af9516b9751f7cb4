#include "ui/common/DialogHost.h"

#include "core/startup/Logging.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace kestrine {

namespace {
constexpr Logger log{"Dialogs"};
}

DialogAnswer::DialogAnswer(QObject *dialog)
{
    // The QML signal carries a `var`; an undefined answer arrives as an invalid variant.
    connect(dialog, SIGNAL(finished(QVariant)), this, SLOT(finish(QVariant)));
    connect(dialog, &QObject::destroyed, this, [this] { settle(std::nullopt); });
}

void DialogAnswer::finish(const QVariant &answer)
{
    QVariant value = answer;
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    settle(value.isValid() && !value.isNull() ? std::optional<QVariant>(value) : std::nullopt);
}

void DialogAnswer::settle(std::optional<QVariant> answer)
{
    if (m_settled)
        return;
    m_settled = true;
    m_answer = std::move(answer);
    emit settled();
}

QmlDialogHost::QmlDialogHost(QQmlEngine &engine, QQuickWindow *window) : m_engine(engine), m_window(window) {}

QCoro::Task<std::optional<QVariant>> QmlDialogHost::open(QUrl source, QVariantMap properties)
{
    // The dialog owns its view model; one that never gets a dialog is deleted here.
    std::unique_ptr<QObject> model(properties.value(QStringLiteral("model")).value<QObject *>());
    if (!m_window)
        co_return std::nullopt;
    QQuickItem *host = m_window->contentItem();
    QQmlComponent component(&m_engine, source);
    if (!component.isReady()) {
        // Qt 6.4 crashes when asked to create from a component that failed to load.
        log.warning(QStringLiteral("A dialog could not be loaded: %1").arg(source.toString()), component.errorString());
        co_return std::nullopt;
    }
    properties.insert(QStringLiteral("parent"), QVariant::fromValue(host));
    QPointer<QObject> dialog = component.createWithInitialProperties(properties);
    if (!dialog) {
        log.warning(QStringLiteral("A dialog could not be made: %1").arg(source.toString()), component.errorString());
        co_return std::nullopt;
    }
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    // Goes with the window, which settles the wait with none.
    dialog->setParent(host);
    if (model)
        model.release()->setParent(dialog);
    DialogAnswer answer(dialog);
    QMetaObject::invokeMethod(dialog, "open");
    if (!answer.isSettled())
        co_await qCoro(&answer, &DialogAnswer::settled);
    if (dialog)
        dialog->deleteLater();
    co_return answer.answer();
}

} // namespace kestrine
