/*
 * Tests the translation checker, a Python script run as a child process with the English file and
 * a target file or directory. Each verdict row builds a document from the English texts,
 * optionally patched into a valid German or Finnish base or replaced by a shipped language file,
 * applies the row's JSON Patch, writes it in normal form under the row's file name and expects an
 * exit code and a fragment of standard output. fileFaults writes raw bytes as en.json to reach
 * encoding, layout and directory faults; rejectsRepeatedKey writes a repeated key as plain text.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFileInfo>

#include <fstream>

using nlohmann::ordered_json;

namespace {

// The path is fixed at build time; a malformed file makes parse throw, which fails the test.
ordered_json english()
{
    std::ifstream in(KESTRINE_EN_JSON);
    return ordered_json::parse(in);
}

// A language file as shipped next to the English one.
ordered_json shipped(const QString &tag)
{
    // The tag picks a file in the folder of en.json, so "de" reads de.json beside it.
    const QString path = QFileInfo(QStringLiteral(KESTRINE_EN_JSON)).dir().filePath(tag + QStringLiteral(".json"));
    std::ifstream in(path.toStdString());
    return ordered_json::parse(in);
}

// {"one": "x", "other": "y"} is a plural; a group that has an "other" key but holds a nested
// object is not, and is laid out as a group.
bool isPlural(const ordered_json &value)
{
    if (!value.is_object() || !value.contains("other"))
        return false;
    return std::all_of(value.begin(), value.end(), [](const ordered_json &form) { return form.is_string(); });
}

// The layout the checker requires: groups one key per line, each text, list or plural object on
// its key's line, as the checker's normal_form writes it.
std::string normalForm(const ordered_json &tree, std::size_t depth = 0)
{
    // Two spaces per level: keys at depth 0 are indented by 2, and the closing brace of that level
    // by 0.
    const std::string pad(2 * (depth + 1), ' ');
    std::string out = "{\n";
    // For {"a": {"b": "x"}, "c": ["y"]} this writes "{", then "  \"a\": {", "    \"b\": \"x\"", "
    // },", "  \"c\": [\"y\"]", "}" as lines, with a final newline.
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        if (it != tree.begin())
            out += ",\n";
        // Dumping the key through a JSON value gives it quotes and escapes exactly as a JSON
        // string.
        out += pad + ordered_json(it.key()).dump() + ": ";
        const ordered_json &value = it.value();
        if (value.is_object() && !isPlural(value)) {
            out += normalForm(value, depth + 1);
        } else if (value.is_array()) {
            out += "[";
            // Lists stay on their key's line, items separated by ", ".
            for (auto item = value.begin(); item != value.end(); ++item)
                out += (item == value.begin() ? "" : ", ") + item->dump();
            out += "]";
        } else if (value.is_object()) {
            // Plural objects stay on one line as well, e.g. {"one": "…", "other": "…"}.
            out += "{";
            for (auto form = value.begin(); form != value.end(); ++form)
                out += (form == value.begin() ? "" : ", ") + ordered_json(form.key()).dump() + ": " + form->dump();
            out += "}";
        } else {
            out += value.dump();
        }
    }
    out += "\n" + std::string(2 * depth, ' ') + "}";
    // Only the outermost object ends in a newline; nested ones are followed by "," or by their
    // parent's closing line.
    return depth == 0 ? out + "\n" : out;
}

struct Verdict {
    int exitCode = -1;
    QString output;
};

// The checker gets the English file first and the target second; a run over 30 s leaves the
// default Verdict with code -1.
Verdict runChecker(const QString &target)
{
    QProcess checker;
    checker.start(QStringLiteral(KESTRINE_PYTHON), {QStringLiteral(KESTRINE_CHECKER),
                                                     QStringLiteral(KESTRINE_EN_JSON), target});
    if (!checker.waitForFinished(30000))
        return {};
    return {checker.exitCode(), QString::fromUtf8(checker.readAllStandardOutput())};
}

// Smallest German and Finnish files the checker must accept: English texts except the values it
// pins for those locales. Finnish also leaves out the four errors it shows in English.
const char *const validDe = R"j([
  {"op": "replace", "path": "/languageName", "value": "Deutsch"},
  {"op": "replace", "path": "/translationNotice/reviewed", "value": ""},
  {"op": "replace", "path": "/translationNotice/noticeTitle", "value": "Übersetzt von GPT-4!"},
  {"op": "replace", "path": "/deviceTypes/5", "value": "Unbekannt"},
  {"op": "replace", "path": "/deviceTypes/6", "value": "Dieses Gerät"},
  {"op": "replace", "path": "/messages/movedToTrash",
   "value": {"one": "In den Papierkorb verschoben", "other": "({count}) In den Papierkorb verschoben"}}
])j";

// Unlike validDe it sets no reviewed value, so that entry stays as English has it, and it also
// rewrites two "other" plural forms.
const char *const validFi = R"j([
  {"op": "replace", "path": "/languageName", "value": "Suomi"},
  {"op": "replace", "path": "/translationNotice/noticeTitle", "value": "Suomentanut Aino Virtanen"},
  {"op": "replace", "path": "/deviceTypes/5", "value": "Tuntematon"},
  {"op": "replace", "path": "/deviceTypes/6", "value": "Tämä laite"},
  {"op": "replace", "path": "/messages/movedToTrash",
   "value": {"one": "Siirrettiin roskakoriin", "other": "{count} siirrettiin roskakoriin"}},
  {"op": "replace", "path": "/messages/deletedPermanently/other", "value": "{count} poistettiin pysyvästi"},
  {"op": "replace", "path": "/messages/restored/other", "value": "{count} palautettiin"},
  {"op": "remove", "path": "/errors/unpaired"},
  {"op": "remove", "path": "/errors/noCapturePermission"},
  {"op": "remove", "path": "/errors/blockedByAnotherSession"},
  {"op": "remove", "path": "/errors/offline"}
])j";

} // namespace

// verdict and fileFaults are data-driven; rejectsRepeatedKey stands alone.
class CheckTranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void verdict_data();
    void verdict();
    void fileFaults_data();
    void fileFaults();
    void rejectsRepeatedKey();
};

// A base of "en" leaves the English document unpatched before the row's patch.
void CheckTranslationsTest::verdict_data()
{
    QTest::addColumn<QString>("fileName");
    // "en", "de" or "fi": which valid file the patch starts from; "shipped:<tag>" a shipped file
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("patch"); // JSON Patch applied to it
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // These first rows show that each base passes on its own, so a failing row below fails only
    // through its patch.
    QTest::newRow("english as shipped") << "en.json" << "en" << "[]" << 0 << "ok";
    QTest::newRow("german with every fixed value") << "de.json" << "de" << "[]" << 0 << "ok";
    QTest::newRow("finnish without its four errors") << "fi.json" << "fi" << "[]" << 0 << "ok";
    // Starts from the German base and replaces the same values, so the German empty reviewed value
    // is kept under a file name whose tag has a script part.
    QTest::newRow("chinese tag with script") << "zh-Hans.json" << "de"
        << R"j([{"op": "replace", "path": "/languageName", "value": "简体中文"},
               {"op": "replace", "path": "/translationNotice/noticeTitle", "value": "由 GPT-4 翻译！"},
               {"op": "replace", "path": "/deviceTypes/5", "value": "未知"},
               {"op": "replace", "path": "/deviceTypes/6", "value": "本设备"},
               {"op": "replace", "path": "/messages/movedToTrash",
                "value": {"one": "已移动到垃圾桶", "other": "({count}) 已移动到垃圾桶"}}])j"
        << 0 << "ok";

    // Error rows expect exit code 1 and a message naming the dotted key path of the fault.
    QTest::newRow("missing key") << "en.json" << "en" << R"j([{"op": "remove", "path": "/common/ok"}])j" << 1
                                 << "common.ok: missing";
    QTest::newRow("missing error outside fi") << "de.json" << "de"
                                              << R"j([{"op": "remove", "path": "/errors/offline"}])j" << 1
                                              << "errors.offline: missing";
    QTest::newRow("fi translating an inherited error") << "fi.json" << "fi"
        << R"j([{"op": "add", "path": "/errors/offline", "value": "{name} ei ole yhteydessä"}])j" << 1
        << "errors.offline: must be left out";
    QTest::newRow("unknown key") << "en.json" << "en"
                                 << R"j([{"op": "add", "path": "/common/okay", "value": "OK"}])j" << 1
                                 << "common.okay: no such key";
    QTest::newRow("lost placeholder") << "en.json" << "en"
        << R"j([{"op": "replace", "path": "/errors/offline", "value": "Device is offline"}])j" << 1
        << "errors.offline: placeholders";
    QTest::newRow("misspelt placeholder") << "de.json" << "de"
        << R"j([{"op": "replace", "path": "/gallery/selectedOf", "value": "{selected} von {totl} ausgewählt"}])j"
        << 1 << "gallery.selectedOf: placeholders";
    QTest::newRow("lost placeholder in a plural form") << "de.json" << "de"
        << R"j([{"op": "replace", "path": "/gallery/filesSelected/one", "value": "Eine Datei"}])j" << 1
        << "gallery.filesSelected.one: placeholders";
    // A plural may hold only the two forms the English plurals use; a third is rejected even with
    // a valid placeholder.
    QTest::newRow("third plural form") << "en.json" << "en"
        << R"j([{"op": "add", "path": "/messages/restored/few", "value": "({count}) Restored"}])j" << 1
        << "only \"one\" and \"other\"";
    QTest::newRow("plural turned into text") << "de.json" << "de"
        << R"j([{"op": "replace", "path": "/messages/restored", "value": "Wiederhergestellt"}])j" << 1
        << "messages.restored: a text, English has a plural";
    QTest::newRow("lost line break") << "de.json" << "de"
        << R"j([{"op": "replace", "path": "/confirm/resetWarning", "value": "WARNUNG: alles weg"}])j" << 1
        << "confirm.resetWarning: 0 line breaks";
    QTest::newRow("help without a point") << "de.json" << "de"
        << R"j([{"op": "replace", "path": "/help/content",
                "value": "1. **A**:\n\t- a\n\t- b\n2. **B**:\n\t- a\n\t- b\n\t- c\n\t- d\n3. **C**:\n\t- a\n\t- b\n\t- c\n\t- d\n4. **D**:\n\t- a\n\n\t- b"}])j"
        << 1 << "line 16 is neither";
    // The help text is rendered as Markdown: nothing in it may fetch, show a file or link out.
    const auto helpWith = [](const char *point) {
        // Fills the second point of section A; the rest keeps sections of 2, 4, 4 and 2 points, so
        // only the inserted text decides the verdict.
        return QStringLiteral(R"j([{"op": "replace", "path": "/help/content",
            "value": "1. **A**:\n\t- a\n\t- %1\n2. **B**:\n\t- a\n\t- b\n\t- c\n\t- d\n3. **C**:\n\t- a\n\t- b\n\t- c\n\t- d\n4. **D**:\n\t- a\n\t- b"}])j")
            .arg(QLatin1String(point));
    };
    // The plain-text row is the control: the same shape with a harmless point passes.
    QTest::newRow("help as plain text") << "de.json" << "de" << helpWith("Siehe oben.") << 0 << "ok";
    QTest::newRow("help with a remote image") << "de.json" << "de" << helpWith("![x](http://127.0.0.1:9/x.png)") << 1
                                              << "help.content: holds '!['";
    QTest::newRow("help with a file image") << "de.json" << "de" << helpWith("![x](/etc/hostname)") << 1
                                            << "help.content: holds '!['";
    QTest::newRow("help with a link") << "de.json" << "de" << helpWith("[hier](javascript:alert)") << 1
                                      << "help.content: holds ']('";
    QTest::newRow("help with a bare address") << "de.json" << "de" << helpWith("Siehe https://example.com") << 1
                                              << "help.content: holds '://'";
    QTest::newRow("help with a www address") << "de.json" << "de" << helpWith("Siehe www.example.com") << 1
                                             << "help.content: holds 'www.'";
    QTest::newRow("help with raw HTML") << "de.json" << "de" << helpWith("<img src=x>") << 1
                                        << "help.content: holds '<'";
    QTest::newRow("help with a mail address") << "de.json" << "de" << helpWith("a@b.example") << 1
                                              << "help.content: holds '@'";
    // appTitle, deviceTypes and the reviewed marker hold values the checker pins, so any change to
    // them fails.
    QTest::newRow("changed app title") << "en.json" << "en"
        << R"j([{"op": "replace", "path": "/appTitle", "value": "Kestrel"}])j" << 1 << "appTitle: must be";
    QTest::newRow("reviewed marker set where it must be empty") << "de.json" << "de"
        << R"j([{"op": "replace", "path": "/translationNotice/reviewed", "value": "Ja"}])j" << 1
        << "translationNotice.reviewed: must be ''";
    QTest::newRow("reviewed marker left out") << "de.json" << "de"
        << R"j([{"op": "remove", "path": "/translationNotice/reviewed"}])j" << 1
        << "translationNotice.reviewed: missing";
    QTest::newRow("changed device type") << "de.json" << "de"
        << R"j([{"op": "replace", "path": "/deviceTypes/3", "value": "Fenster"}])j" << 1 << "deviceTypes: must be";
    // The row moves {count} from the front of the "other" form to its end, which the checker
    // rejects for this message.
    QTest::newRow("count moved in a trash message") << "de.json" << "de"
        << R"j([{"op": "replace", "path": "/messages/restored/other", "value": "Wiederhergestellt ({count})"}])j"
        << 1 << "messages.restored: the other form puts its count";
    QTest::newRow("untranslated notice title") << "de.json" << "de"
        << R"j([{"op": "replace", "path": "/translationNotice/noticeTitle", "value": "Translated by GPT-4!"}])j"
        << 1 << "keep \"GPT-4\"";
    QTest::newRow("edit button differs from the edit dialog") << "de.json" << "de"
        << R"j([{"op": "replace", "path": "/pairingRequest/editName", "value": "Bearbeiten"}])j" << 1
        << "pairingRequest.editName: must equal editDevice.title";
    // The file name itself must name a locale, whatever the content.
    QTest::newRow("file named after no locale") << "xx.json" << "en" << "[]" << 1 << "names no locale";
    QTest::newRow("empty text") << "de.json" << "de"
        << R"j([{"op": "replace", "path": "/common/undo", "value": ""}])j" << 1 << "common.undo: empty text";
    QTest::newRow("blank plural form") << "de.json" << "de"
        << R"j([{"op": "replace", "path": "/messages/restored/one", "value": " "}])j" << 1
        << "messages.restored.one: empty text";
    QTest::newRow("given notice title reworded") << "de.json" << "de"
        << R"j([{"op": "replace", "path": "/translationNotice/noticeTitle", "value": "Übersetzt mit GPT-4!"}])j"
        << 1 << "translationNotice.noticeTitle: must be 'Übersetzt von GPT-4!'";

    // Warnings leave the verdict alone.
    QTest::newRow("shipped german warns of nothing") << "de.json" << "shipped:de" << "[]" << 0
                                                     << "0 warning(s): ok";
    // Warning rows start from a shipped file and still expect exit code 0; the message begins with
    // the file name and "warning:".
    QTest::newRow("forgotten text") << "ja.json" << "shipped:ja"
        << R"j([{"op": "replace", "path": "/gallery/filter", "value": "Filter"}])j" << 0
        << "ja.json: warning: gallery.filter: same as English ('Filter')";
    QTest::newRow("forgotten plural form") << "ru.json" << "shipped:ru"
        << R"j([{"op": "replace", "path": "/messages/imagesAdded/other", "value": "{count} images added to Gallery"}])j"
        << 0 << "ru.json: warning: messages.imagesAdded.other: same as English";
    // The app name must occur as often as in English; dropping it only warns.
    QTest::newRow("app name dropped") << "de.json" << "shipped:de"
        << R"j([{"op": "replace", "path": "/tray/show", "value": "Anzeigen"}])j" << 0
        << "de.json: warning: tray.show: \"Kestrine\" occurs 0 time(s), English has 1";
}

void CheckTranslationsTest::verdict()
{
    QFETCH(QString, fileName);
    QFETCH(QString, base);
    QFETCH(QString, patch);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    // Order matters: English, then the base patch or a shipped file that replaces English
    // entirely, then the row's patch; a patch path that does not exist makes patch throw.
    ordered_json document = english();
    if (base == QLatin1String("de"))
        document = document.patch(ordered_json::parse(validDe));
    else if (base == QLatin1String("fi"))
        document = document.patch(ordered_json::parse(validFi));
    else if (base.startsWith(QLatin1String("shipped:")))
        document = shipped(base.mid(8));
    document = document.patch(ordered_json::parse(patch.toStdString()));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);
    // Binary mode keeps the bytes as normal form writes them, so the layout check passes and only
    // the content is judged.
    std::ofstream(path.toStdString(), std::ios::binary) << normalForm(document);

    const Verdict verdict = runChecker(path);
    // The message is checked before the exit code so that a failure prints the checker's output.
    QVERIFY2(verdict.output.contains(message), qPrintable(verdict.output));
    QCOMPARE(verdict.exitCode, exitCode);
}

void CheckTranslationsTest::fileFaults_data()
{
    QTest::addColumn<QByteArray>("bytes");       // written as en.json
    QTest::addColumn<bool>("checkDirectory");   // the checker gets the directory rather than the file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // Normal form of the English file, the one row here that must pass.
    const QByteArray normal = QByteArray::fromStdString(normalForm(english()));
    QTest::newRow("normal form") << normal << false << 0 << "ok";
    // The three bytes are the UTF-8 byte order mark, put before otherwise valid content.
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf") + normal << false << 1
                                     << "en.json: cannot read: starts with a byte order mark";
    QByteArray latin1 = normal;
    // Puts a lone Latin-1 byte into the value "Delete", which is not valid UTF-8 there; if English
    // held no "Delete" the bytes would stay valid and the row would fail.
    latin1.replace("\"Delete\"", "\"D\xe9lete\"");
    QTest::newRow("not UTF-8") << latin1 << false << 1 << "en.json: cannot read: not valid UTF-8 at byte";
    // A plain indented dump spreads lists and plurals over several lines, which differs from the
    // normal form.
    QTest::newRow("expanded layout") << QByteArray::fromStdString(english().dump(2)) << false << 1
                                     << "en.json: not in the normal form";
    // The directory holds only en.json, so the checker reports the locale files it expects there
    // as missing.
    QTest::newRow("directory short of locales") << normal << true << 1
                                                << "zh-Hant.json: missing from";
}

void CheckTranslationsTest::fileFaults()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, checkDirectory);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("en.json"));
    // The bytes are written unchanged, including a byte order mark or an invalid byte.
    std::ofstream(path.toStdString(), std::ios::binary) << bytes.toStdString();

    const Verdict verdict = runChecker(checkDirectory ? dir.path() : path);
    QVERIFY2(verdict.output.contains(message), qPrintable(verdict.output));
    QCOMPARE(verdict.exitCode, exitCode);
}

void CheckTranslationsTest::rejectsRepeatedKey()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("en.json"));
    // Written as plain text because a JSON value built here can hold a key only once; the repeat
    // exists only in the file's bytes.
    std::ofstream(path.toStdString()) << R"({"appTitle": "Kestrine", "appTitle": "Kestrine"})";
    const Verdict verdict = runChecker(path);
    QVERIFY(verdict.output.contains(QLatin1String("given twice")));
    QCOMPARE(verdict.exitCode, 1);
}

QTEST_GUILESS_MAIN(CheckTranslationsTest)
#include "tst_check_translations.moc"
