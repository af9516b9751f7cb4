#include "TextFixtures.h"

#include "i18n/TranslationProvider.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

using namespace kestrine;

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        m_settings = std::make_unique<LocaleSettings>(m_files.loader(), std::make_shared<test::FakeDeviceLocales>());
        m_provider = std::make_unique<TranslationProvider>(*m_settings);
        m_control = std::make_unique<test::LocaleSwitch>(*m_settings);
        m_provider->install(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("localeControl"), m_control.get());
    }

private:
    test::CountingLoader m_files;
    std::unique_ptr<LocaleSettings> m_settings;
    std::unique_ptr<TranslationProvider> m_provider;
    std::unique_ptr<test::LocaleSwitch> m_control;
};

QUICK_TEST_MAIN_WITH_SETUP(texts_qml, Setup)
#include "tst_texts_qml.moc"
