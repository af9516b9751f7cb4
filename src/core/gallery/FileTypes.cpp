/*
 * Classifies files by extension. fileExtension takes the text after the last dot, and fileTypeOf
 * and mimeTypeOf look it up in fixed tables. fileTypeFromMimeType maps a MIME type received from a
 * peer back to the same kinds. Both tables list the same fifteen extensions, so a name fileTypeOf
 * calls an image also gets an image/ MIME type here.
 */
#include "core/gallery/FileTypes.h"

#include <QHash>

namespace kestrine {

QString fileExtension(const QString &fileName)
{
    const auto dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The dot itself is dropped: "archive.TAR.GZ" gives "gz", "x." gives "", and ".bashrc" gives
    // "bashrc".
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

FileType fileTypeOf(const QString &fileName)
{
    static const QHash<QString, FileType> types{
        {QStringLiteral("bmp"), FileType::image},  {QStringLiteral("jpg"), FileType::image},
        {QStringLiteral("jpeg"), FileType::image}, {QStringLiteral("heic"), FileType::image},
        {QStringLiteral("png"), FileType::image},  {QStringLiteral("gif"), FileType::image},
        {QStringLiteral("svg"), FileType::image},  {QStringLiteral("webp"), FileType::image},
        {QStringLiteral("tif"), FileType::image},  {QStringLiteral("tiff"), FileType::image},
        {QStringLiteral("mp4"), FileType::video},  {QStringLiteral("mov"), FileType::video},
        {QStringLiteral("pdf"), FileType::pdf},    {QStringLiteral("txt"), FileType::text},
        {QStringLiteral("apk"), FileType::apk},
    };
    // Unlisted extensions, and the "" of a dotless name, give FileType::other.
    return types.value(fileExtension(fileName), FileType::other);
}

QString mimeTypeOf(const QString &fileName)
{
    // A fixed table: the system MIME database differs between machines (.ts, .heic), and a peer
    // must see the same type for the same name wherever the sender runs.
    static const QHash<QString, QString> types{
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("tif"), QStringLiteral("image/tiff")},
        {QStringLiteral("tiff"), QStringLiteral("image/tiff")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")},
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("apk"), QStringLiteral("application/vnd.android.package-archive")},
    };
    const auto dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Example: "photo.JPG" looks up "jpg" and gives image/jpeg; "PNG" has no dot, so the whole
    // name "png" gives image/png; "x." ends in a dot, so "x." is looked up and gives
    // application/octet-stream.
    const QString key = dot < 0 || dot == fileName.size() - 1 ? fileName.toLower() : fileExtension(fileName);
    return types.value(key, QStringLiteral("application/octet-stream"));
}

FileType fileTypeFromMimeType(const QString &mimeType)
{
    // Any image/, video/ or text/ type matches by prefix, so text/csv is text, while application/
    // types other than the two named ones are other.
    if (mimeType.startsWith(QLatin1String("image/")))
        return FileType::image;
    if (mimeType.startsWith(QLatin1String("video/")))
        return FileType::video;
    if (mimeType == QLatin1String("application/pdf"))
        return FileType::pdf;
    if (mimeType.startsWith(QLatin1String("text/")))
        return FileType::text;
    if (mimeType == QLatin1String("application/vnd.android.package-archive"))
        return FileType::apk;
    return FileType::other;
}

} // namespace kestrine
