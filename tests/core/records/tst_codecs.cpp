/*
 * Checks the JSON and text codecs of the record types against fixed texts. Encoding must give an
 * exact string, and decoding must rebuild an equal record or throw CodecError. Each data-driven
 * slot pairs a `_data` table with a slot of the same name, and QTest runs that slot once per row.
 * The rows cover key order, null and optional handling, required keys, dates with and without
 * zones, file-type MIME mapping, equality and hashing that skip some fields, and text forms that
 * leave certain fields out. The local-time rows depend on initTestCase fixing the zone before any
 * slot runs.
 */
#include "core/records/Codecs.h"
#include "core/prefs/Settings.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

using namespace kestrine;

namespace {

// Exact encoding of minimalFavorite: keys come in a fixed order and unset optionals are written as
// null. allowCapture and hideDevice appear as true and false although minimalFavorite never sets
// them, so those defaults are part of the format.
const QString kFavoriteGolden = QStringLiteral(
    R"({"id":"a","fingerprint":"b","ip":"1.2.3.4","port":49283,"alias":"x","deviceType":"windows","deviceModel":null,)"
    R"("pairId":null,"allowCapture":true,"hideDevice":false,"monitor":null,"editedAlias":null})");

// Sets only the fields the decoder requires and leaves every optional at its default, which the
// golden text and several decode rows rely on.
FavoriteDevice minimalFavorite()
{
    FavoriteDevice d;
    d.id = QStringLiteral("a");
    d.fingerprint = QStringLiteral("b");
    d.ip = QStringLiteral("1.2.3.4");
    d.port = 49283;
    d.alias = QStringLiteral("x");
    d.deviceType = DeviceType::windows;
    return d;
}

// The optional returned by the parser is dereferenced directly, so callers pass only texts it
// accepts.
DateTime at(const char *iso) { return *DateTime::parseIso8601(QString::fromLatin1(iso)); }

// Encodes, decodes and encodes again. Equal texts catch fields that == ignores, such as FileDto's
// timestamp and fingerprint, and the == check catches anything the text alone would not tell
// apart.
template <class R> void checkRoundTrip(const R &record)
{
    const QString json = toJson(record);
    const R back = fromJson<R>(json);
    QCOMPARE(toJson(back), json);
    QVERIFY(back == record);
}

} // namespace

class TestCodecs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A fixed zone without daylight rules: texts without an offset are read as local time.
        qputenv("TZ", "EST5");
        // The C runtime reads TZ again only on tzset, so without this call the changed variable
        // may not affect local-time conversion.
        tzset();
    }

    // Both directions use the same text, so the encoder's key order and the decoder's defaults are
    // pinned together.
    void favoriteGolden()
    {
        QCOMPARE(toJson(minimalFavorite()), kFavoriteGolden);
        QVERIFY(fromJson<FavoriteDevice>(kFavoriteGolden) == minimalFavorite());
    }

    void galleryItemOutsideTrashWritesNulls()
    {
        // The three empty braces leave fingerprint, alias and whenDeleted unset. Each is still
        // written as a null key, unlike FileDto's optional keys, which are left out, and the
        // timestamp gains three fractional digits.
        GalleryItem item{QStringLiteral("i"), QStringLiteral("a.png"), at("2024-05-01T10:00:00Z"), {}, {}, {}};
        QCOMPARE(toJson(item), QStringLiteral(R"({"id":"i","fileName":"a.png","timestamp":"2024-05-01T10:00:00.000Z",)"
                                              R"("fingerprint":null,"alias":null,"whenDeleted":null})"));
    }

    void favoriteDecode_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expectedText"); // text form of the decoded record when ok

        // A record with id, fingerprint, ip and alias, followed by `rest`.
        const auto record = [](const char *rest) {
            return QStringLiteral(R"({"id":"a","fingerprint":"b","ip":"1.2.3.4","alias":"x")") + QLatin1String(rest);
        };
        // The name tablet is not known and decodes to DeviceType.unknown instead of failing, while
        // the absent allowCapture and hideDevice fall back to true and false.
        QTest::newRow("unknown device type, optionals absent")
            << record(R"(,"port":49283,"deviceType":"tablet","deviceModel":null})") << true
            << "FavoriteDevice(id: a, fingerprint: b, ip: 1.2.3.4, port: 49283, alias: x, deviceType: "
               "DeviceType.unknown, deviceModel: null, pairId: null, allowCapture: true, hideDevice: false, monitor: "
               "null, editedAlias: null)";
        QTest::newRow("optionals null read like absent")
            << record(
                   R"(,"port":49283,"deviceType":"linux","pairId":null,"allowCapture":null,"hideDevice":null,"monitor":null,"editedAlias":null})")
            << true
            << "FavoriteDevice(id: a, fingerprint: b, ip: 1.2.3.4, port: 49283, alias: x, deviceType: "
               "DeviceType.linux, deviceModel: null, pairId: null, allowCapture: true, hideDevice: false, monitor: "
               "null, editedAlias: null)";
        // 49283.0 is accepted as a port because its value is whole, and the unknown extra key
        // holding an array is skipped.
        QTest::newRow("keys shuffled, unknown keys ignored, integral real")
            << QStringLiteral(R"({"extra":[1,2],"editedAlias":"Desk","port":49283.0,"deviceType":"mac","alias":"x",)"
                              R"("ip":"1.2.3.4","fingerprint":"b","id":"a","pairId":"p","monitor":1,"hideDevice":true})")
            << true
            << "FavoriteDevice(id: a, fingerprint: b, ip: 1.2.3.4, port: 49283, alias: x, deviceType: "
               "DeviceType.mac, deviceModel: null, pairId: p, allowCapture: true, hideDevice: true, monitor: 1, "
               "editedAlias: Desk)";
        QTest::newRow("missing deviceType") << record(R"(,"port":49283})") << false << QString();
        QTest::newRow("missing port") << record(R"(,"deviceType":"linux"})") << false << QString();
        // A port must be a JSON number with a whole value inside the signed 64-bit range. Its text
        // form, a fraction, or 18446744073709551615 (2^64 - 1) all throw.
        QTest::newRow("port as text") << record(R"(,"port":"49283","deviceType":"linux"})") << false << QString();
        QTest::newRow("fractional port") << record(R"(,"port":49283.5,"deviceType":"linux"})") << false << QString();
        QTest::newRow("port beyond 64 bits")
            << record(R"(,"port":18446744073709551615,"deviceType":"linux"})") << false << QString();
        // Optional truth values may be null or absent, but a string is a type error rather than an
        // absent value.
        QTest::newRow("wrong type for a truth value")
            << record(R"(,"port":1,"deviceType":"linux","allowCapture":"yes"})") << false << QString();
        // The top level must be an object, the whole input must parse, and anything after the
        // closing brace is rejected.
        QTest::newRow("array") << QStringLiteral("[]") << false << QString();
        QTest::newRow("not JSON") << QStringLiteral("{\"id\":") << false << QString();
        QTest::newRow("trailing garbage") << record(R"(,"port":1,"deviceType":"linux"} x)") << false << QString();
    }

    void favoriteDecode()
    {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QFETCH(QString, expectedText);
        // Failing rows need only the exception. Passing rows are compared through toText, so every
        // field, optionals included, is checked in one string.
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(CodecError, fromJson<FavoriteDevice>(json));
            return;
        }
        QCOMPARE(toText(fromJson<FavoriteDevice>(json)), expectedText);
    }

    void dateTimes_data()
    {
        QTest::addColumn<QString>("input"); // a JSON value
        QTest::addColumn<QString>("utcText");
        QTest::newRow("offset") << R"("2024-05-01T12:00:00+02:00")" << "2024-05-01T10:00:00.000Z";
        QTest::newRow("offset without colon") << R"("2024-05-01T12:00:00+0200")" << "2024-05-01T10:00:00.000Z";
        // Fractions are kept to the microsecond: whole milliseconds print three digits, finer
        // values print six, and the .5 on the blank-separator row becomes .500.
        QTest::newRow("Z with microseconds") << R"("2024-05-01T10:00:00.123456Z")" << "2024-05-01T10:00:00.123456Z";
        // With TZ at EST5 (UTC-5), 05:00 local becomes 10:00 UTC.
        QTest::newRow("no zone is local time") << R"("2024-05-01T05:00:00")" << "2024-05-01T10:00:00.000Z";
        QTest::newRow("blank separator") << R"("2024-05-01 10:00:00.5Z")" << "2024-05-01T10:00:00.500Z";
        // A bare number is read as milliseconds since the epoch; 1714557600000 is 1714557600
        // seconds, the same instant as the other rows.
        QTest::newRow("milliseconds since the epoch") << "1714557600000" << "2024-05-01T10:00:00.000Z";
    }

    void dateTimes()
    {
        QFETCH(QString, input);
        QFETCH(QString, utcText);
        // %1 is pasted in raw, so string rows carry their own quotes and the number row stays a
        // JSON number.
        const QString json = QStringLiteral(R"({"timestamp":%1,"log":"x"})").arg(input);
        const LogEntry entry = fromJson<LogEntry>(json);
        QCOMPARE(entry.timestamp.toIso8601Utc(), utcText);
        // Whatever form was read, the timestamp is written back as a quoted UTC string.
        QCOMPARE(toJson(entry), QStringLiteral(R"({"timestamp":"%1","log":"x"})").arg(utcText));
    }

    void badDateTimes_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("month 13") << R"("2024-13-01T10:00:00Z")";
        QTest::newRow("not a date") << R"("yesterday")";
        // A JSON bool is neither accepted form, so it throws like a bad string.
        QTest::newRow("truth value") << "true";
        // 9300000000000000 ms is 9.3e18 microseconds, past the signed 64-bit limit of about
        // 9.22e18, so both this row and the negative one must throw rather than wrap.
        QTest::newRow("milliseconds beyond microseconds") << "9300000000000000";
        QTest::newRow("milliseconds far before") << "-9300000000000000";
    }

    void badDateTimes()
    {
        QFETCH(QString, input);
        QVERIFY_THROWS_EXCEPTION(CodecError, fromJson<LogEntry>(QStringLiteral(R"({"timestamp":%1,"log":"x"})").arg(input)));
    }

    void fileDtoEncoding_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("mime");
        QTest::newRow("upper-case extension") << "a.PNG" << "image/png";
        QTest::newRow("no extension") << "notes" << "application/octet-stream";
        QTest::newRow("pdf") << "doc.pdf" << "application/pdf";
        QTest::newRow("apk") << "app.apk" << "application/vnd.android.package-archive";
        QTest::newRow("video") << "clip.mp4" << "video/mp4";
    }

    void fileDtoEncoding()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, mime);
        // fileType is FileType::image in every row, yet the written value comes from the name's
        // extension, matched without regard to case. A name without a known extension gets
        // application/octet-stream, and the empty braces keep the optional keys out of the output.
        FileDto file{QStringLiteral("f1"), fileName, 10, FileType::image, {}, {}, {}, {}, {}};
        QCOMPARE(toJson(file), QStringLiteral(R"({"id":"f1","fileName":"%1","size":10,"fileType":"%2"})")
                                   .arg(fileName, mime));
    }

    void fileDtoOptionalKeysOnlyWhenSet()
    {
        // Only timestamp and fingerprint are set here, and only those two extra keys appear, after
        // the required ones.
        FileDto file{QStringLiteral("f1"), QStringLiteral("a.png"), 10, FileType::image, {}, {},
                     1714557600000, QStringLiteral("fp"), {}};
        QCOMPARE(toJson(file), QStringLiteral(R"({"id":"f1","fileName":"a.png","size":10,"fileType":"image/png",)"
                                              R"("timestamp":1714557600000,"fingerprint":"fp"})"));
    }

    void fileDtoDecoding_data()
    {
        QTest::addColumn<QString>("fileType");
        QTest::addColumn<int>("expected");
        // Decoding accepts a MIME type (image/webp gives image, video/quicktime gives video) or a
        // FileType value name such as pdf. Unknown text such as spreadsheet falls back to other
        // instead of throwing.
        QTest::newRow("mime image") << "image/webp" << int(FileType::image);
        QTest::newRow("mime video") << "video/quicktime" << int(FileType::video);
        QTest::newRow("mime pdf") << "application/pdf" << int(FileType::pdf);
        QTest::newRow("mime text") << "text/plain" << int(FileType::text);
        QTest::newRow("mime apk") << "application/vnd.android.package-archive" << int(FileType::apk);
        QTest::newRow("mime other") << "application/octet-stream" << int(FileType::other);
        QTest::newRow("value name") << "pdf" << int(FileType::pdf);
        QTest::newRow("unknown name") << "spreadsheet" << int(FileType::other);
    }

    void fileDtoDecoding()
    {
        QFETCH(QString, fileType);
        QFETCH(int, expected);
        const auto file = fromJson<FileDto>(
            QStringLiteral(R"({"id":"f","fileName":"x","size":1,"fileType":"%1","hash":null})").arg(fileType));
        QCOMPARE(int(file.fileType), expected);
        // A null hash decodes as empty, like an absent key.
        QVERIFY(!file.hash);
    }

    void fileDtoRequiredKeys_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("fileType missing") << R"({"id":"f","fileName":"x","size":1})";
        // Required keys must be present with the right JSON type. The optional timestamp must also
        // be a number when present, so now throws.
        QTest::newRow("fileType not text") << R"({"id":"f","fileName":"x","size":1,"fileType":3})";
        QTest::newRow("size missing") << R"({"id":"f","fileName":"x","fileType":"image/png"})";
        QTest::newRow("size as text") << R"({"id":"f","fileName":"x","size":"1","fileType":"image/png"})";
        QTest::newRow("timestamp as text")
            << R"({"id":"f","fileName":"x","size":1,"fileType":"image/png","timestamp":"now"})";
    }

    void fileDtoRequiredKeys()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(CodecError, fromJson<FileDto>(json));
    }

    void fileDtoEqualityIgnoresOrigin()
    {
        // timestamp and fingerprint are left out of == and recordHash, so changing them keeps a
        // and b equal with equal hashes. size is compared, so changing it breaks equality.
        FileDto a{QStringLiteral("f"), QStringLiteral("a.png"), 1, FileType::image, {}, {}, 1, QStringLiteral("x"), {}};
        FileDto b = a;
        b.timestamp = 2;
        b.fingerprint = QStringLiteral("y");
        QVERIFY(a == b);
        QCOMPARE(recordHash(a), recordHash(b));
        b.size = 2;
        QVERIFY(!(a == b));
    }

    void prepareUploadKeysMustNameTheirFile()
    {
        const QString good = QStringLiteral(
            R"({"pairId":"p","files":{"f1":{"id":"f1","fileName":"a.png","size":3,"fileType":"image/png"}}})");
        // The files map is keyed by file id, and the good text re-encodes to exactly itself. A key
        // that differs from the id inside its value, f2 naming f1 below, throws.
        const auto dto = fromJson<PrepareUploadRequestDto>(good);
        QCOMPARE(dto.files.size(), std::size_t(1));
        QCOMPARE(toJson(dto), good);
        QVERIFY_THROWS_EXCEPTION(
            CodecError, fromJson<PrepareUploadRequestDto>(QStringLiteral(
                            R"({"pairId":"p","files":{"f2":{"id":"f1","fileName":"a.png","size":3,"fileType":"image/png"}}})")));
    }

    void interopFixture()
    {
        // As another implementation might write it: sorted keys, escapes, a surrogate pair, a BOM.
        const QByteArray text = "\xEF\xBB\xBF"
                                R"({"alias":"Caf\u00e9 \u003cPC\u003e \ud83d\ude00","deviceModel":null,)"
                                R"("fingerprint":"ab","monitorCount":2,"port":49283,"version":"K10"})";
        // The raw bytes go in as a string_view, so the decoder itself must skip the BOM and turn
        // the escapes and the surrogate pair into the single emoji.
        const auto dto = fromJson<RegisterDto>(std::string_view(text.constData(), size_t(text.size())));
        QCOMPARE(dto.alias, QStringLiteral("Café <PC> 😀"));
        // deviceType is absent, so it stays empty and is written back as null. The output follows
        // the encoder's own key order, with monitorCount last, not the input's sorted order.
        QVERIFY(!dto.deviceType);
        QCOMPARE(toJson(dto), QStringLiteral(R"({"alias":"Café <PC> 😀","deviceModel":null,"deviceType":null,)"
                                             R"("fingerprint":"ab","port":49283,"version":"K10","monitorCount":2})"));
        // The conversion turns the empty type into DeviceType::unknown and takes the ip from its
        // argument.
        const Device device = deviceFromRegisterDto(dto, QStringLiteral("10.0.0.2"), 1);
        QCOMPARE(device.deviceType, DeviceType::unknown);
        QCOMPARE(device.port, 49283);
    }

    void registerDtoDefaults()
    {
        // Without port or deviceType in the text, the Device takes the port passed in (50000) and
        // the unknown type, and monitorCount stays empty.
        const auto dto = fromJson<RegisterDto>(QStringLiteral(R"({"alias":"a","fingerprint":"f","version":"K10"})"));
        const Device device = deviceFromRegisterDto(dto, QStringLiteral("1.2.3.4"), 50000);
        QCOMPARE(device.port, 50000);
        QCOMPARE(device.deviceType, DeviceType::unknown);
        QVERIFY(!device.monitorCount);
    }

    void deviceFromFavoriteKeepsAnnouncedAlias()
    {
        FavoriteDevice favorite = minimalFavorite();
        favorite.editedAlias = QStringLiteral("Edited");
        // The Device takes the announced alias rather than editedAlias, plus the ip passed in;
        // editedAlias wins only in displayName.
        const Device device = deviceFromFavorite(favorite, QStringLiteral("5.6.7.8"));
        QCOMPARE(device.alias, QStringLiteral("x"));
        QCOMPARE(device.ip, QStringLiteral("5.6.7.8"));
        QVERIFY(!device.monitorCount);
        QCOMPARE(favorite.displayName(), QStringLiteral("Edited"));
    }

    void roundTrips()
    {
        FavoriteDevice favorite = minimalFavorite();
        favorite.pairId = QStringLiteral("p");
        favorite.monitor = 2;
        favorite.deviceModel = QStringLiteral("ThinkPad");
        checkRoundTrip(favorite);
        // A timestamp one microsecond past the second checks that six-digit fractions survive the
        // trip.
        checkRoundTrip(GalleryItem{QStringLiteral("i"), QStringLiteral("a.png"), at("2024-05-01T10:00:00.000001Z"),
                                   QStringLiteral("fp"), QStringLiteral("PC"), at("2024-06-01T00:00:00Z")});
        const RegisterDto info{QStringLiteral("PC"), QStringLiteral("Linux"), DeviceType::linux, QStringLiteral("fp"),
                               49283, QStringLiteral("K10"), 2};
        checkRoundTrip(info);
        checkRoundTrip(PairDto{info, QStringLiteral("pair")});
        checkRoundTrip(CaptureDto{QStringLiteral("p"), QStringLiteral("c"), 1, 0, true});
        checkRoundTrip(NotifyDto{QStringLiteral("p"), -1, QStringLiteral("c")});
        FileDto file{QStringLiteral("f1"), QStringLiteral("a.png"), 3, FileType::image, QStringLiteral("h"),
                     QStringLiteral("pre"), 5, QStringLiteral("fp"), QStringLiteral("PC")};
        checkRoundTrip(file);
        checkRoundTrip(PrepareUploadRequestDto{QStringLiteral("p"), {{QStringLiteral("f1"), file}}});
        checkRoundTrip(PrepareUploadResponseDto{QStringLiteral("s"), {{QStringLiteral("f1"), QStringLiteral("t")}}});
        const Device device{QStringLiteral("1.2.3.4"), 1, QStringLiteral("fp"), QStringLiteral("PC"), {},
                            DeviceType::mac, 1};
        checkRoundTrip(device);
        checkRoundTrip(NearbyDevicesState{{QStringLiteral("10.0.0.1")}, {{QStringLiteral("1.2.3.4"), device}}, true});
        checkRoundTrip(NetworkState{{QStringLiteral("10.0.0.1")}, true});
        // Default-constructed settings must also survive, so every default value has to encode and
        // decode.
        checkRoundTrip(SettingsState{});
        // thumbnail and bytes hold raw byte arrays that the JSON form must bring back unchanged,
        // while the empty braces leave the other fields unset.
        checkRoundTrip(CrossFile{QStringLiteral("a.png"), FileType::image, 3, QByteArray("th"), {}, QByteArray("abc"),
                                 {}, {}, {}});
    }

    void textForms()
    {
        SettingsState settings;
        settings.deviceName = QStringLiteral("Office PC");
        settings.multicastGroup = QStringLiteral("224.0.0.192");
        settings.locale = AppLocale::de;
        // Text forms list fields as name: value with enums as Type.value. Only the start, one
        // middle field and the end are checked, so fields in between may be added without breaking
        // this slot.
        const QString text = toText(settings);
        QVERIFY(text.startsWith(QStringLiteral("SettingsState(deviceName: Office PC, port: 49283, multicastScan: true, "
                                               "multicastGroup: 224.0.0.192, multicastPort: null, ")));
        QVERIFY(text.contains(QStringLiteral("locale: AppLocale.de")));
        QVERIFY(text.endsWith(QStringLiteral("hideDeviceTypes: 0)")));

        // The first field's text must not appear anywhere in the text form.
        const StoredSecurityContext security{QStringLiteral("MIIEsecretKEY"), QStringLiteral("MIIC"), QStringLiteral("ab")};
        QVERIFY(!toText(security).contains(QStringLiteral("secret")));

        SendingFile sending{FileDto{QStringLiteral("f"), QStringLiteral("a.png"), 3, FileType::image, {}, {}, {}, {}, {}},
                            FileStatus::sending, QStringLiteral("tok3n"), QByteArray(10, 'x'), {}, {}, {}};
        const QString sendingText = toText(sending);
        QVERIFY(sendingText.contains(QStringLiteral("status: FileStatus.sending")));
        QVERIFY(sendingText.contains(QStringLiteral("thumbnail: 10")));
        QVERIFY(!sendingText.contains(QStringLiteral("tok3n")));

        // The empty thumbnail prints null and bytes prints its length 3. Fields after bytes, such
        // as the fp argument, are not printed.
        QCOMPARE(toText(CrossFile{QStringLiteral("a.png"), FileType::image, 3, {}, QStringLiteral("/g/a.png"),
                                  QByteArray("abc"), {}, QStringLiteral("fp"), {}}),
                 QStringLiteral("CrossFile(name: a.png, fileType: FileType.image, size: 3, thumbnail: null, "
                                "path: /g/a.png, bytes: 3)"));
    }

    void hideDeviceTypeBits()
    {
        // deviceTypeBits sets bit enumIndex(type) for each type given; 24 is 8 + 16, one bit for
        // each of the two types.
        QCOMPARE(deviceTypeBits({DeviceType::linux, DeviceType::windows}), 24);
        // 96 is 32 + 64. The checks need unknown and thisDevice to fall on those two bits and
        // linux to fall on neither.
        const std::int64_t hidden = 96;
        QVERIFY(hidden & (std::int64_t{1} << enumIndex(DeviceType::unknown)));
        QVERIFY(hidden & (std::int64_t{1} << enumIndex(DeviceType::thisDevice)));
        QVERIFY(!(hidden & (std::int64_t{1} << enumIndex(DeviceType::linux))));
    }
};

// Builds main around a QCoreApplication, so the slots need no display.
QTEST_GUILESS_MAIN(TestCodecs)
#include "tst_codecs.moc"
