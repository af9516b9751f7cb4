/*
 * Tests the pure rules behind device cards and the device list: labels, model text, which monitor
 * a card shows, monitor cycling, receive progress, the empty-list illustration and the type
 * filter. The helpers build minimal Device, FavoriteDevice and ReceivingFile values. A record and
 * a device share the fingerprint, so a record describes that same device. The Q_DECLARE_METATYPE
 * lines let optional and list types serve as QTest data columns.
 */
#include "ui/devices/DeviceRules.h"

#include <QTest>

using namespace kestrine;

namespace {

// monitorCount is unknown by default. The ip is the address the progress rows treat as this
// sender's.
Device device(std::optional<std::int64_t> monitors = std::nullopt)
{
    Device d;
    d.ip = QStringLiteral("10.0.0.2");
    d.fingerprint = QStringLiteral("ab");
    d.alias = QStringLiteral("Peer");
    d.deviceType = DeviceType::linux;
    d.monitorCount = monitors;
    return d;
}

// A nullopt pairId gives an unpaired record. Its alias differs from the device's, so tests can
// tell which one was used.
FavoriteDevice record(std::optional<QString> pairId, std::optional<std::int64_t> monitor = std::nullopt)
{
    FavoriteDevice r;
    r.fingerprint = QStringLiteral("ab");
    r.alias = QStringLiteral("Stored");
    r.pairId = std::move(pairId);
    r.monitor = monitor;
    return r;
}

// Only id, size and status are set, and the status defaults to sending.
ReceivingFile file(QString id, std::int64_t size, FileStatus status = FileStatus::sending)
{
    ReceivingFile f;
    f.file.id = std::move(id);
    f.file.size = size;
    f.status = status;
    return f;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<FavoriteDevice>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<std::int64_t>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(QList<DeviceType>)

class DeviceRulesTest : public QObject {
    Q_OBJECT
private slots:
    void cardLabel_data()
    {
        QTest::addColumn<std::optional<FavoriteDevice>>("stored");
        QTest::addColumn<QString>("label");
        FavoriteDevice edited = record(QStringLiteral("p1"));
        edited.editedAlias = QStringLiteral("Office");
        // A trailing " *" marks an unpaired card. A record without a pair id counts as unpaired,
        // but its alias still replaces the device's. On a paired record, an edited alias wins over
        // the stored one.
        QTest::newRow("no record: the device's alias, unpaired") << std::optional<FavoriteDevice>() << "Peer *";
        QTest::newRow("record without a pair id") << std::optional(record(std::nullopt)) << "Stored *";
        QTest::newRow("paired: the record's alias") << std::optional(record(QStringLiteral("p1"))) << "Stored";
        QTest::newRow("paired, edited name") << std::optional(edited) << "Office";
    }

    void cardLabel()
    {
        QFETCH(std::optional<FavoriteDevice>, stored);
        QFETCH(QString, label);
        QCOMPARE(deviceCardLabel(device(), stored), label);
    }

    void modelText()
    {
        // With no model, or an empty one, the text falls back to the device type's entry in this
        // list, Linux here. A non-empty model is returned as it is.
        const QStringList names{QStringLiteral("Android"), QStringLiteral("iOS"), QStringLiteral("Mac"), QStringLiteral("Windows"), QStringLiteral("Linux"), QStringLiteral("Unknown"), QStringLiteral("This Device")};
        Device d = device();
        QCOMPARE(deviceModelText(d, names), QStringLiteral("Linux"));
        d.deviceModel = QString();
        QCOMPARE(deviceModelText(d, names), QStringLiteral("Linux"));
        d.deviceModel = QStringLiteral("ThinkPad");
        QCOMPARE(deviceModelText(d, names), QStringLiteral("ThinkPad"));
    }

    void cardMonitor_data()
    {
        QTest::addColumn<qint64>("mode");
        QTest::addColumn<std::optional<std::int64_t>>("monitors");
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<std::optional<std::int64_t>>("stored");
        QTest::addColumn<std::optional<int>>("shown");
        using M = std::optional<std::int64_t>;
        QTest::newRow("window mode") << qint64(1) << M(2) << true << M(1) << std::optional<int>();
        // No monitor is shown with one monitor, with unknown monitors, or without a record.
        QTest::newRow("one monitor") << qint64(0) << M(1) << true << M() << std::optional<int>();
        QTest::newRow("monitors unknown") << qint64(0) << M() << true << M() << std::optional<int>();
        QTest::newRow("no record") << qint64(0) << M(2) << false << M() << std::optional<int>();
        QTest::newRow("none stored: the first") << qint64(0) << M(2) << true << M() << std::optional<int>(0);
        // With 3 monitors, stored 2 is a valid index and is shown. With 2 monitors, stored 2 is
        // out of range and falls back to 0, as does −1.
        QTest::newRow("the stored one") << qint64(0) << M(3) << true << M(2) << std::optional<int>(2);
        QTest::newRow("unplugged: the first") << qint64(0) << M(2) << true << M(2) << std::optional<int>(0);
        QTest::newRow("negative: the first") << qint64(0) << M(2) << true << M(-1) << std::optional<int>(0);
    }

    void cardMonitor()
    {
        QFETCH(qint64, mode);
        QFETCH(std::optional<std::int64_t>, monitors);
        QFETCH(bool, hasRecord);
        QFETCH(std::optional<std::int64_t>, stored);
        QFETCH(std::optional<int>, shown);
        const std::optional<FavoriteDevice> r = hasRecord ? std::optional(record(QStringLiteral("p"), stored)) : std::nullopt;
        QCOMPARE(deviceCardMonitor(mode, device(monitors), r), shown);
    }

    void monitorsCycle()
    {
        // Counts up and wraps: from index 2 of 3, the next is 0.
        QCOMPARE(nextMonitor(0, 3), 1);
        QCOMPARE(nextMonitor(1, 3), 2);
        QCOMPARE(nextMonitor(2, 3), 0);
        QCOMPARE(nextMonitor(0, 2), 1);
        QCOMPARE(nextMonitor(1, 2), 0);
    }

    void thisDeviceMonitorStaysValid_data()
    {
        QTest::addColumn<std::optional<int>>("selected");
        QTest::addColumn<std::optional<std::int64_t>>("monitors");
        QTest::addColumn<std::optional<int>>("kept");
        using S = std::optional<int>;
        using M = std::optional<std::int64_t>;
        // A chosen index is kept only while it is below the monitor count. With one or unknown
        // monitors the result is empty even when 0 was chosen.
        QTest::newRow("one monitor: none") << S(0) << M(1) << S();
        QTest::newRow("unknown: none") << S() << M() << S();
        QTest::newRow("none chosen: the first") << S() << M(2) << S(0);
        QTest::newRow("chosen") << S(1) << M(2) << S(1);
        QTest::newRow("gone: the first") << S(2) << M(2) << S(0);
    }

    void thisDeviceMonitorStaysValid()
    {
        QFETCH(std::optional<int>, selected);
        QFETCH(std::optional<std::int64_t>, monitors);
        QFETCH(std::optional<int>, kept);
        QCOMPARE(thisDeviceMonitor(selected, monitors), kept);
    }

    void progress_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QList<double>>("fractions"); // per file; -1: no entry
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QList<bool>>("skipped");
        QTest::addColumn<std::optional<double>>("shown");
        // Progress is reported only when the sender's ip matches; any other address yields no
        // value.
        QTest::newRow("another sender") << "10.0.0.9" << QList<double>{0.5} << QList<qint64>{100} << QList<bool>{false}
                                        << std::optional<double>();
        QTest::newRow("half of one") << "10.0.0.2" << QList<double>{0.5} << QList<qint64>{100} << QList<bool>{false}
                                     << std::optional(0.5);
        // Weighted by size: 1.0 × 300 + 0.0 × 100 = 300 of 400 bytes, which is 0.75.
        QTest::newRow("weighted by size") << "10.0.0.2" << QList<double>{1.0, 0.0} << QList<qint64>{300, 100}
                                          << QList<bool>{false, false} << std::optional(0.75);
        // A file without a progress entry counts as 0 rather than leaving the result empty.
        QTest::newRow("no progress yet") << "10.0.0.2" << QList<double>{-1} << QList<qint64>{100} << QList<bool>{false}
                                         << std::optional(0.0);
        // A total size of 0 yields 0.0.
        QTest::newRow("total 0") << "10.0.0.2" << QList<double>{1.0} << QList<qint64>{0} << QList<bool>{false}
                                 << std::optional(0.0);
        // Both files report 1.0 with the second skipped, and the result must be exactly 1.0.
        QTest::newRow("a skipped file moving is clamped") << "10.0.0.2" << QList<double>{1.0, 1.0} << QList<qint64>{100, 100}
                                                          << QList<bool>{false, true} << std::optional(1.0);
        QTest::newRow("a fraction past 1 is clamped") << "10.0.0.2" << QList<double>{1.5} << QList<qint64>{100}
                                                      << QList<bool>{false} << std::optional(1.0);
    }

    void progress()
    {
        QFETCH(QString, ip);
        QFETCH(QList<double>, fractions);
        QFETCH(QList<qint64>, sizes);
        QFETCH(QList<bool>, skipped);
        QFETCH(std::optional<double>, shown);
        ReceiveSessionState session;
        session.sessionId = QStringLiteral("s1");
        session.sender = device();
        TransferProgress progress;
        // Files are named f0, f1, … in session s1. A negative fraction leaves that file without a
        // progress entry.
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            const QString id = QStringLiteral("f%1").arg(i);
            session.files.insertOrAssign(id, file(id, sizes.at(i), skipped.at(i) ? FileStatus::skipped : FileStatus::sending));
            if (fractions.at(i) >= 0)
                progress[QStringLiteral("s1")][id] = fractions.at(i);
        }
        const std::optional<double> got = receiveProgress(session, progress, ip);
        QCOMPARE(got.has_value(), shown.has_value());
        if (got)
            QVERIFY2(qFuzzyCompare(1 + *got, 1 + *shown), qPrintable(QString::number(*got)));
        // With no session the result is empty for every row.
        QCOMPARE(receiveProgress(std::nullopt, progress, ip), std::optional<double>());
    }

    void illustration_data()
    {
        QTest::addColumn<bool>("anyShown");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("thisHidden");
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<bool>("shown");
        // The illustration shows only when no device is shown, and then not on a desktop where
        // this device's own card is visible and no scan runs.
        QTest::newRow("a device shown") << true << true << true << true << false;
        QTest::newRow("only this device's card, idle") << false << true << false << false << false;
        QTest::newRow("only this device's card, scanning") << false << true << false << true << true;
        QTest::newRow("this device hidden") << false << true << true << false << true;
        QTest::newRow("not a desktop") << false << false << false << false << true;
    }

    void illustration()
    {
        QFETCH(bool, anyShown);
        QFETCH(bool, desktop);
        QFETCH(bool, thisHidden);
        QFETCH(bool, scanning);
        QFETCH(bool, shown);
        QCOMPARE(showNoDevicesIllustration(anyShown, desktop, thisHidden, scanning), shown);
    }

    // The stored set is a bit mask: Mac 4 + Windows 8 = 12; Linux, this build's own type, is 16.
    void filterEntriesAndToggling()
    {
        // thisDevice is offered in the filter only when the argument is true.
        QCOMPARE(filterDeviceTypes(true), (QList<DeviceType>{DeviceType::mac, DeviceType::windows, DeviceType::linux,
                                                              DeviceType::thisDevice}));
        QCOMPARE(filterDeviceTypes(false), (QList<DeviceType>{DeviceType::mac, DeviceType::windows, DeviceType::linux}));
        // Toggling appends a type not yet hidden and removes one already hidden, keeping the
        // others in order.
        QList<DeviceType> hidden = toggleHiddenType({}, DeviceType::mac);
        hidden = toggleHiddenType(hidden, DeviceType::windows);
        QCOMPARE(hidden, (QList<DeviceType>{DeviceType::mac, DeviceType::windows}));
        hidden = toggleHiddenType(hidden, DeviceType::linux);
        QCOMPARE(hidden, (QList<DeviceType>{DeviceType::mac, DeviceType::windows, DeviceType::linux}));
        hidden = toggleHiddenType(hidden, DeviceType::mac);
        QCOMPARE(hidden, (QList<DeviceType>{DeviceType::windows, DeviceType::linux}));
    }
};

QTEST_GUILESS_MAIN(DeviceRulesTest)
#include "tst_device_rules.moc"
