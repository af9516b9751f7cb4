#include "TextFixtures.h"

#include "i18n/LanguageFiles.h"
#include "i18n/TranslationExport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

using namespace kestrine;
using namespace kestrine::test;

Q_DECLARE_METATYPE(std::optional<kestrine::AppLocale>)

namespace {

QCoro::Task<std::optional<QString>> answerLater(std::optional<QString> path)
{
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(std::chrono::milliseconds(1));
    co_await tick;
    co_return path;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records what the export asked of the dialog, the resources and the snackbar.
struct Recorder {
    QStringList suggestedNames;
    QList<AppLocale> readLocales;
    QStringList snackbars;
    bool dialogShown = true;
    bool closeDialogWhileSaving = false;
    std::optional<QString> answer;

    TranslationExportServices services()
    {
        TranslationExportServices s = defaultExportServices();
        s.saveFileDialog = [this](const QString &suggested) {
            suggestedNames << suggested;
            if (closeDialogWhileSaving)
                dialogShown = false;
            return answerLater(answer);
        };
        s.isDialogShown = [this] { return dialogShown; };
        s.showErrorSnackbar = [this](const QString &text) { snackbars << text; };
        s.readLanguageFile = [this](AppLocale locale) {
            readLocales << locale;
            // Only en ships with these tests; other locales get a stand-in file of their own.
            return locale == AppLocale::en ? readLanguageFile(locale) : fixtureFile(locale);
        };
        return s;
    }
};

const Translations &english()
{
    static LocaleSettings settings(CountingLoader().loader(), std::make_shared<FakeDeviceLocales>());
    return *settings.currentTranslations();
}

} // namespace

class TranslationExportTest : public QObject {
    Q_OBJECT
private slots:
    void resourcePathComesFromTheTag();
    void exportsTheChosenFile_data();
    void exportsTheChosenFile();
    void cancelWritesNothing();
    void replacesAnExistingFile();
    void writeFailureIsShownOnlyWhileTheDialogIsOpen_data();
    void writeFailureIsShownOnlyWhileTheDialogIsOpen();
    void readFailureEndsBeforeTheDialog();
};

void TranslationExportTest::resourcePathComesFromTheTag()
{
    QCOMPARE(languageFileResource(AppLocale::en), QStringLiteral(":/assets/i18n/en.json"));
    QCOMPARE(languageFileResource(AppLocale::zhHant), QStringLiteral(":/assets/i18n/zh-Hant.json"));
    QCOMPARE(languageFileResource(AppLocale::de), QStringLiteral(":/assets/i18n/de.json"));
}

void TranslationExportTest::exportsTheChosenFile_data()
{
    QTest::addColumn<std::optional<AppLocale>>("chosen");
    QTest::addColumn<int>("readLocale");
    QTest::addColumn<QString>("suggested");
    QTest::newRow("following the device") << std::optional<AppLocale>() << int(AppLocale::en) << "Kestrine (en).json";
    QTest::newRow("english") << std::optional(AppLocale::en) << int(AppLocale::en) << "Kestrine (en).json";
    QTest::newRow("traditional chinese") << std::optional(AppLocale::zhHant) << int(AppLocale::zhHant)
                                         << "Kestrine (zh-Hant).json";
    QTest::newRow("german") << std::optional(AppLocale::de) << int(AppLocale::de) << "Kestrine (de).json";
}

void TranslationExportTest::exportsTheChosenFile()
{
    QFETCH(std::optional<AppLocale>, chosen);
    QFETCH(int, readLocale);
    QFETCH(QString, suggested);
    QTemporaryDir dir;
    Recorder recorder;
    recorder.answer = dir.filePath(suggested);

    await(exportTranslationFile(recorder.services(), english(), chosen));

    QCOMPARE(recorder.suggestedNames, QStringList{suggested});
    QCOMPARE(recorder.readLocales, QList<AppLocale>{static_cast<AppLocale>(readLocale)});
    const auto locale = static_cast<AppLocale>(readLocale);
    const QByteArray expected = locale == AppLocale::en ? readLanguageFile(locale) : fixtureFile(locale);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(contentOf(*recorder.answer), expected);
    QVERIFY(recorder.snackbars.isEmpty());
}

void TranslationExportTest::cancelWritesNothing()
{
    QTemporaryDir dir;
    Recorder recorder;
    await(exportTranslationFile(recorder.services(), english(), AppLocale::en));
    QCOMPARE(recorder.suggestedNames.size(), 1);
    QVERIFY(QDir(dir.path()).isEmpty());
    QVERIFY(recorder.snackbars.isEmpty());
}

void TranslationExportTest::replacesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mine.json"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(20000, 'x'));
    }
    Recorder recorder;
    recorder.answer = path;
    await(exportTranslationFile(recorder.services(), english(), std::nullopt));
    QCOMPARE(contentOf(path), readLanguageFile(AppLocale::en));
}

void TranslationExportTest::writeFailureIsShownOnlyWhileTheDialogIsOpen_data()
{
    QTest::addColumn<bool>("closeDialogWhileSaving");
    QTest::newRow("dialog still open") << false;
    QTest::newRow("dialog closed meanwhile") << true;
}

void TranslationExportTest::writeFailureIsShownOnlyWhileTheDialogIsOpen()
{
    QFETCH(bool, closeDialogWhileSaving);
    QTemporaryDir dir;
    Recorder recorder;
    recorder.closeDialogWhileSaving = closeDialogWhileSaving;
    recorder.answer = dir.filePath(QStringLiteral("missing-folder/Kestrine (en).json"));
    await(exportTranslationFile(recorder.services(), english(), AppLocale::en));
    QVERIFY(!QFile::exists(*recorder.answer));
    if (closeDialogWhileSaving) {
        QVERIFY(recorder.snackbars.isEmpty());
    } else {
        QCOMPARE(recorder.snackbars.size(), 1);
        QVERIFY(!recorder.snackbars.first().isEmpty());
    }
}

void TranslationExportTest::readFailureEndsBeforeTheDialog()
{
    Recorder recorder;
    auto services = recorder.services();
    services.readLanguageFile = [](AppLocale locale) -> QByteArray {
        throw TextLoadError(localeTag(locale).toStdString());
    };
    await(exportTranslationFile(services, english(), AppLocale::de));
    QVERIFY(recorder.suggestedNames.isEmpty());
    QVERIFY(recorder.snackbars.isEmpty());
}

QTEST_GUILESS_MAIN(TranslationExportTest)
#include "tst_translation_export.moc"
