#include "ui/common/QmlModules.h"

#include "ui/common/OfflineNetworkAccess.h"

#include <QQmlEngine>
#include <QQuickStyle>

namespace kestrine {

QUrl qmlFile(const QString &module, const QString &file)
{
    return QUrl(QString::fromLatin1(kQmlImportPath) + QStringLiteral("/Kestrine/") + module + QLatin1Char('/') + file);
}

void prepareQmlEngine(QQmlEngine &engine)
{
    // Qt Quick Controls 2's Material style (Material 2 in this Qt); the kit replaces what it lacks.
    // Set once per process: Qt refuses a second call once Controls have been loaded.
    if (QQuickStyle::name() != QStringLiteral("Material"))
        QQuickStyle::setStyle(QStringLiteral("Material"));
    engine.addImportPath(QString::fromLatin1(kQmlImportPath));
    // Stateless, so one serves every engine of the process; an engine never owns its factory.
    static OfflineNetworkAccessFactory offline;
    engine.setNetworkAccessManagerFactory(&offline);
}

} // namespace kestrine
