#include "TextFixtures.h"

#include "i18n/TranslationProvider.h"

#include <QFont>
#include <QGlyphRun>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <QtQuickTest>

using namespace kestrine;

namespace {

struct Shaped {
    QStringList families;
    int missing = 0; // glyphs shaped as the font's "no glyph" box (index 0)
};

Shaped shape(const QFont &font, QString text)
{
    // Line and tab breaks are layout, not glyphs.
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e7);
    layout.endLayout();
    Shaped shaped;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QString family = run.rawFont().familyName();
        if (!shaped.families.contains(family))
            shaped.families << family;
        for (quint32 glyph : run.glyphIndexes())
            shaped.missing += glyph == 0 ? 1 : 0;
    }
    return shaped;
}

} // namespace

// Shapes a text as a Text item with the given font would, font fallback included, and tells
// which fonts drew it and which characters no installed font has.
class GlyphProbe : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QVariantMap probe(const QFont &font, const QString &text) const
    {
        const Shaped whole = shape(font, text);
        QString missing;
        if (whole.missing > 0) {
            QSet<uint> seen;
            for (uint ch : text.toUcs4()) {
                const QString single = QString::fromUcs4(reinterpret_cast<const char32_t *>(&ch), 1);
                if (QChar::isSpace(ch) || seen.contains(ch))
                    continue;
                seen.insert(ch);
                if (shape(font, single).missing > 0)
                    missing += single;
            }
            if (missing.isEmpty())
                missing = QStringLiteral("(%1 glyphs missing in context)").arg(whole.missing);
        }
        return {{QStringLiteral("families"), whole.families}, {QStringLiteral("missing"), missing}};
    }
};

// The shipped language files, read by the program's own loader.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        m_settings = std::make_unique<LocaleSettings>(loadBundledTexts,
                                                      std::make_shared<test::FakeDeviceLocales>());
        m_provider = std::make_unique<TranslationProvider>(*m_settings);
        m_switch = std::make_unique<test::LocaleSwitch>(*m_settings);
        m_provider->install(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("localeSwitch"), m_switch.get());
        engine->rootContext()->setContextProperty(QStringLiteral("glyphs"), &m_probe);
    }

private:
    std::unique_ptr<LocaleSettings> m_settings;
    std::unique_ptr<TranslationProvider> m_provider;
    std::unique_ptr<test::LocaleSwitch> m_switch;
    GlyphProbe m_probe;
};

QUICK_TEST_MAIN_WITH_SETUP(script_rendering, Setup)
#include "tst_script_rendering.moc"
