#pragma once

#include <QQmlNetworkAccessManagerFactory>

namespace kestrine {

// The QML engine's network access: none but the program's own resources and files. Nothing the
// window shows comes from the network, so an address that reaches rich text (a translation's
// image, say) is refused instead of fetched: the program never tells a stranger it is running.
class OfflineNetworkAccessFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override;
};

} // namespace kestrine
