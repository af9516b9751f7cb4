/*
 * Builds file names and free paths for the gallery folder. safePeerFileName cuts a peer's offered
 * name down to a plain file name, and uniqueDestinationPath passes it to uniqueFilePath.
 * uniqueFilePath tries the name, then forms from numberedFileName, until one has no directory
 * entry. screenshotFileName makes a name from a local time.
 */
#include "core/gallery/GalleryFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kestrine {

QString screenshotFileName(const DateTime &time)
{
    // This machine's local time zone decides the digits, so the same instant gives different names
    // in different zones.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time.millisecondsSinceEpoch(), Qt::LocalTime);
    const QDate d = local.date();
    const QTime t = local.time();
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("Screenshot_%1-%2-%3_%4.%5.%6.png")
        .arg(QString::number(d.year()), two(d.month()), two(d.day()), two(t.hour()), two(t.minute()),
             two(t.second()));
}

QString numberedFileName(const QString &fileName, qsizetype n)
{
    const auto dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    // The greedy (.*) leaves only the last "-digits" to strip: base "a-1-2" becomes "a-1", and
    // "Photo.JPG" with 2 gives "Photo-2.jpg".
    static const QRegularExpression numbered(QStringLiteral("^(.*)(?:-([0-9]+))$"));
    if (const auto match = numbered.match(base); match.hasMatch())
        base = match.captured(1);
    QString result = base + QLatin1Char('-') + QString::number(n);
    if (!extension.isEmpty())
        result += QLatin1Char('.') + extension;
    return result;
}

QString uniqueFilePath(const QString &folder, const QString &fileName)
{
    if (!QDir().mkpath(folder))
        throw GalleryFileError("cannot create folder " + folder.toStdString());
    const QDir dir(folder);
    // Starts with the unnumbered name; the loop has no upper bound and ends only on a free name or
    // a thrown error.
    for (qsizetype i = 1;; ++i) {
        const QString candidate = dir.filePath(i == 1 ? fileName : numberedFileName(fileName, i));
        struct stat st;
        // lstat, not stat, so a dangling symbolic link still counts as taken; any errno other than
        // ENOENT, such as EACCES, throws instead of counting as free.
        if (::lstat(QFile::encodeName(candidate).constData(), &st) != 0) {
            if (errno == ENOENT)
                return candidate;
            throw GalleryFileError("cannot check " + candidate.toStdString() + ": " + std::strerror(errno));
        }
    }
}

std::optional<QString> safePeerFileName(const QString &offeredName)
{
    // With neither separator present the index is -1, so mid(0) keeps the whole name.
    const auto cut = std::max(offeredName.lastIndexOf(QLatin1Char('/')), offeredName.lastIndexOf(QLatin1Char('\\')));
    QString name = offeredName.mid(cut + 1);
    // A leading dot would hide the file from the user's file manager and gallery folder views;
    // "." and ".." become empty here.
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == QLatin1Char('.'))
        ++dots;
    name.remove(0, dots);
    if (name.isEmpty() || !name.isValidUtf16())
        return std::nullopt;
    for (const QChar ch : name)
        if (ch.category() == QChar::Other_Control) // NUL, line breaks, escape sequences, DEL…
            return std::nullopt;
    if (name.toUtf8().size() <= kMaxPeerFileNameBytes)
        return name;
    // Too long: shorten the base, keeping a short extension, one whole character at a time.
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 because leading dots are already gone; an extension of more than 15 characters after
    // the dot is cut with the base.
    QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    QString base = name.left(name.size() - extension.size());
    const qsizetype room = kMaxPeerFileNameBytes - extension.toUtf8().size();
    while (!base.isEmpty() && base.toUtf8().size() > room)
        base.chop(base.back().isLowSurrogate() && base.size() > 1 ? 2 : 1);
    return base + extension;
}

QString uniqueDestinationPath(const QString &offeredName, const QString &folder)
{
    const auto name = safePeerFileName(offeredName);
    if (!name)
        throw GalleryFileError("refused file name");
    return uniqueFilePath(folder, *name);
}

} // namespace kestrine
