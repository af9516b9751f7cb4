/*
 * Gives QML engines a network access manager that hands only qrc and file requests to Qt and
 * rewrites every other request to an address with an unknown scheme, so its reply fails without
 * opening a connection.
 */
#include "ui/common/OfflineNetworkAccess.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace kestrine {

namespace {

class OfflineNetworkAccessManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override
    {
        const QString scheme = request.url().scheme();
        // A relative URL has an empty scheme, so it is refused as well.
        if (scheme == QLatin1String("qrc") || scheme == QLatin1String("file"))
            return QNetworkAccessManager::createRequest(op, request, outgoingData);
        // A scheme no manager knows: the reply fails at once, without a connection.
        return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl(QStringLiteral("refused:"))), outgoingData);
    }
};

} // namespace

QNetworkAccessManager *OfflineNetworkAccessFactory::create(QObject *parent)
{
    return new OfflineNetworkAccessManager(parent);
}

} // namespace kestrine
