#pragma once

// An engine with what the window's QML reads: the texts (English, bundled), the theme, the
// snackbar host, the navigator, the popup registry and the shell controller.

#include "ui/shell/ShellObjects.h"

#include "i18n/LocaleSettings.h"
#include "i18n/TranslationProvider.h"

#include <QQmlEngine>

#include <memory>

namespace kestrine::test {

struct QmlUiFixture {
    std::shared_ptr<LocaleSettings> locales = std::make_shared<LocaleSettings>();
    TranslationProvider texts{*locales};
    ShellObjects objects{ThemeInputs{}};

    void publish(QQmlEngine &engine)
    {
        objects.publish(engine);
        texts.install(engine);
    }
};

} // namespace kestrine::test
