/*
 * Prepares the engine, then exposes the struct's own member objects to QML by address.
 */
#include "ui/shell/ShellObjects.h"

#include "ui/common/QmlModules.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace kestrine {

void ShellObjects::publish(QQmlEngine &engine)
{
    prepareQmlEngine(engine);
    // Properties set on the root context are visible to every QML file loaded in this engine.
    QQmlContext *context = engine.rootContext();
    context->setContextProperty(QStringLiteral("theme"), &theme);
    context->setContextProperty(QStringLiteral("snackbars"), &snackbars);
    context->setContextProperty(QStringLiteral("navigator"), &navigator);
    context->setContextProperty(QStringLiteral("popups"), &popups);
    context->setContextProperty(QStringLiteral("shell"), &shell);
}

} // namespace kestrine
