/*
 * Supplies the system's ordered UI languages through DeviceLocaleSource; this source never emits a
 * change.
 */
#include "DeviceLocaleSource.h"

#include <QLocale>

namespace kestrine {

namespace {

class SystemLocaleSource : public DeviceLocaleSource {
public:
    QStringList preferredLocales() const override { return QLocale::system().uiLanguages(); }
};

} // namespace

std::shared_ptr<DeviceLocaleSource> systemLocaleSource() { return std::make_shared<SystemLocaleSource>(); }

} // namespace kestrine
