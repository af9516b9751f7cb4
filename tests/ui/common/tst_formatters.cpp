/*
 * Checks the formatters for byte sizes, item dates and log times with fixed inputs. Byte sizes
 * switch unit at each power of 1024, with whole numbers for bytes and KB, one decimal for MB and
 * GB, and halves rounded up. Dates come out in the given app locale and time zone with that
 * locale's digits, while log times stay 24-hour English whatever ICU's default locale is.
 */
#include "ui/common/Formatters.h"

#include <QTest>

#include <unicode/locid.h>

using namespace kestrine;

class FormattersTest : public QObject {
    Q_OBJECT
private slots:
    void byteSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0 B");
        QTest::newRow("below a kilobyte") << qint64(1023) << QStringLiteral("1023 B");
        QTest::newRow("one kilobyte") << qint64(1024) << QStringLiteral("1 KB");
        // 1536 / 1024 = 1.5 gives 2 and 2560 / 1024 = 2.5 gives 3, so halves round up rather than
        // to even.
        QTest::newRow("1.5 KB rounds up") << qint64(1536) << QStringLiteral("2 KB");
        QTest::newRow("2.5 KB rounds up") << qint64(2560) << QStringLiteral("3 KB");
        // 1'048'575 bytes is 1023.999 KB; it rounds to 1024 but stays in KB because it is below
        // 1'048'576.
        QTest::newRow("last kilobyte count") << qint64(1'048'575) << QStringLiteral("1024 KB");
        QTest::newRow("one megabyte") << qint64(1'048'576) << QStringLiteral("1.0 MB");
        QTest::newRow("1.5 MB") << qint64(1'572'864) << QStringLiteral("1.5 MB");
        // 1'234'567 / 1'048'576 is about 1.177, shown as 1.2.
        QTest::newRow("example image") << qint64(1'234'567) << QStringLiteral("1.2 MB");
        QTest::newRow("last megabyte count") << qint64(1'073'741'823) << QStringLiteral("1024.0 MB");
        QTest::newRow("one gigabyte") << qint64(1'073'741'824) << QStringLiteral("1.0 GB");
        QTest::newRow("five gigabytes") << qint64(5) * 1'073'741'824 << QStringLiteral("5.0 GB");
    }

    void byteSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatByteSize(bytes), text);
    }

    void itemDate_data()
    {
        QTest::addColumn<AppLocale>("locale");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        // 2025-03-04 16:06:07 UTC.
        QTest::newRow("English, Berlin") << AppLocale::en << QByteArray("Europe/Berlin")
                                         << QStringLiteral("3/4/2025 5:06:07 PM");
        // Berlin is an hour ahead of UTC at this time of year, so 16:06:07 UTC reads 17:06:07; New
        // York, five hours behind, reads 11:06:07.
        QTest::newRow("German, Berlin") << AppLocale::de << QByteArray("Europe/Berlin")
                                        << QStringLiteral("4.3.2025 17:06:07");
        QTest::newRow("English, UTC") << AppLocale::en << QByteArray("UTC") << QStringLiteral("3/4/2025 4:06:07 PM");
        QTest::newRow("German, New York") << AppLocale::de << QByteArray("America/New_York")
                                          << QStringLiteral("4.3.2025 11:06:07");
    }

    void itemDate()
    {
        QFETCH(AppLocale, locale);
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        const DateTime time = DateTime::fromMillisecondsSinceEpoch(1'741'104'367'000, true);
        const QString formatted = formatItemDate(time, locale, zone);
        QCOMPARE(formatted, text);
        QVERIFY2(!formatted.contains(QChar(0x202F)), "narrow no-break spaces come out as blanks");
    }

    void itemDateUsesTheLocalesDigits()
    {
        const DateTime time = DateTime::fromMillisecondsSinceEpoch(1'741'104'367'000, true);
        // The zone is passed as a plain string literal here.
        const QString arabic = formatItemDate(time, AppLocale::ar, "Europe/Berlin");
        // 2025 in Arabic-Indic digits.
        QVERIFY2(arabic.contains(QStringLiteral("٢٠٢٥")), qPrintable(arabic));
        QVERIFY(!arabic.contains(QStringLiteral("2025")));
    }

    void logTime_data()
    {
        QTest::addColumn<qint64>("msSinceEpoch");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::newRow("afternoon, Berlin") << qint64(1'741'104'367'000) << QByteArray("Europe/Berlin") << "17:06:07";
        QTest::newRow("afternoon, UTC") << qint64(1'741'104'367'000) << QByteArray("UTC") << "16:06:07";
        // This instant is 57'658 s (16 h 0 min 58 s) before the other rows', so UTC reads
        // 00:05:09.
        QTest::newRow("just after midnight") << qint64(1'741'046'709'000) << QByteArray("UTC") << "00:05:09";
    }

    void logTime()
    {
        QFETCH(qint64, msSinceEpoch);
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QCOMPARE(formatLogTime(DateTime::fromMillisecondsSinceEpoch(msSinceEpoch, true), zone), text);
    }

    void logTimeIsEnglishWhateverTheSystemLanguage()
    {
        // ICU's default locale follows LANG; Korean would write "17시 6분 7초".
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale previous = icu::Locale::getDefault();
        icu::Locale::setDefault(icu::Locale::getKorean(), status);
        const QString text = formatLogTime(DateTime::fromMillisecondsSinceEpoch(1'741'104'367'000, true), "Europe/Berlin");
        // The default is restored before the comparison, so a failing check can't leave Korean as
        // ICU's default for the tests after it.
        icu::Locale::setDefault(previous, status);
        QCOMPARE(text, QStringLiteral("17:06:07"));
    }
};

QTEST_GUILESS_MAIN(FormattersTest)
#include "tst_formatters.moc"
