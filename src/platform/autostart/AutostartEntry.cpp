/*
 * Builds and keeps an XDG autostart desktop entry that runs the program's executable with
 * "/startup". quotedExecPath turns the path into a quoted Exec value or refuses it,
 * autostartEntryText wraps that in the entry text, and AutostartEntry::apply writes, keeps or
 * removes kestrine.desktop in the configured folder. apply catches every failure, logs it as a
 * warning and returns false, so callers only see the truth value.
 */
#include "platform/autostart/AutostartEntry.h"

#include "core/startup/Logging.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace kestrine {

namespace {
const QString kEntryName = QStringLiteral("kestrine.desktop");

// A missing or unreadable file reads as empty, which never equals a built entry, so apply then
// writes it.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeEntry(const QString &folder, const QString &path, const QByteArray &content)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create " + folder.toStdString());
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the previous entry in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}
} // namespace

std::optional<QString> quotedExecPath(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == QLatin1Char('%') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
        // Inside quotes these four need a backslash; the desktop entry's own string escaping then
        // doubles that backslash (a backslash itself never gets here).
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\");
        // Example: /opt/a"b becomes "/opt/a\\"b", enclosing quotes included.
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

std::optional<QString> autostartEntryText(const QString &executablePath)
{
    const std::optional<QString> exec = quotedExecPath(executablePath);
    if (!exec)
        return std::nullopt;
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kestrine\n"
                          "Exec=%1 /startup\n"
                          "Icon=kestrine\n")
        .arg(*exec);
}

AutostartEntry::AutostartEntry(QString autostartFolder, QString executablePath)
    : m_folder(std::move(autostartFolder)), m_executablePath(std::move(executablePath))
{
}

QString AutostartEntry::filePath() const { return QDir(m_folder).filePath(kEntryName); }

bool AutostartEntry::apply(bool enable) const
{
    const QString path = filePath();
    try {
        if (!enable) {
            // Turning off an entry that is already absent counts as success.
            if (!QFile::exists(path))
                return true;
            if (!QFile::remove(path))
                throw std::runtime_error("cannot remove " + path.toStdString());
            loggers::autoStartHelper.fine(QStringLiteral("Autostart entry removed: %1").arg(path));
            return true;
        }
        const std::optional<QString> text = autostartEntryText(m_executablePath);
        if (!text)
            throw std::runtime_error("the program's path is empty or holds \"%\", \"\\\" or a control "
                                     "character, which launchers refuse");
        const QByteArray content = text->toUtf8();
        // An identical entry is left untouched, so an unchanged path causes no write.
        if (readFile(path) == content) {
            loggers::autoStartHelper.fine(QStringLiteral("Autostart entry up to date: %1").arg(path));
            return true;
        }
        writeEntry(m_folder, path, content);
        loggers::autoStartHelper.fine(QStringLiteral("Autostart entry written: %1").arg(path));
        return true;
    } catch (const std::exception &e) {
        loggers::autoStartHelper.warning(QStringLiteral("Failed to save the autostart entry"), QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace kestrine
