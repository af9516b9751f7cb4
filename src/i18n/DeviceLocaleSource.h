#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

namespace kestrine {

// Where the device's preferred locales come from. Linux sends no signal when they change, so the
// system source never emits; the seam lets a test (or a later watcher) drive the change.
class DeviceLocaleSource : public QObject {
    Q_OBJECT
public:
    virtual QStringList preferredLocales() const = 0;

signals:
    void preferredLocalesChanged();
};

// QLocale::system().uiLanguages(): the LANGUAGE, LC_ALL, LC_MESSAGES and LANG settings.
std::shared_ptr<DeviceLocaleSource> systemLocaleSource();

} // namespace kestrine
