#include "ui/shell/ShellObjects.h"

#include "ui/common/QmlModules.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace kestrine {

void ShellObjects::publish(QQmlEngine &engine)
{
    prepareQmlEngine(engine);
    QQmlContext *context = engine.rootContext();
    context->setContextProperty(QStringLiteral("theme"), &theme);
    context->setContextProperty(QStringLiteral("snackbars"), &snackbars);
    context->setContextProperty(QStringLiteral("navigator"), &navigator);
    context->setContextProperty(QStringLiteral("popups"), &popups);
    context->setContextProperty(QStringLiteral("shell"), &shell);
}

void ShellObjects::unpublish(QQmlEngine &engine)
{
    QQmlContext *context = engine.rootContext();
    for (const char *name : {"theme", "snackbars", "navigator", "popups", "shell"})
        context->setContextProperty(QString::fromLatin1(name), nullptr);
}

} // namespace kestrine
