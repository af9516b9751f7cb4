#pragma once

#include "core/records/DateTime.h"
#include "core/gallery/FileTypes.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace kestrine {

// The naming half of the gallery files. `fileTypeOf` and `mimeTypeOf` live in
// FileTypes.h; the writing half in StreamFileWriter.h; the imports in GalleryImport.h.

// A file operation of the gallery that failed (folder not creatable, name refused, write failed).
class GalleryFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Screenshot_<yyyy>-<MM>-<dd>_<HH>.<mm>.<ss>.png" from the local date and time of `time`.
QString screenshotFileName(const DateTime &time);

// The name with "-<n>" before its extension (lower-cased); one trailing "-<digits>" of the base
// is replaced: image-7.png, 3 → image-3.png; notes, 2 → notes-2.
QString numberedFileName(const QString &fileName, qsizetype n);

// Makes the folder (with parents) and returns the first of folder/name, folder/name-2, … at which
// nothing exists. Any directory entry counts as taken: a folder, a dangling symbolic link. The path
// is only found free, not reserved: writers reserve names with StreamFileWriter.
// Throws GalleryFileError when the folder cannot be made or a candidate cannot be checked.
QString uniqueFilePath(const QString &folder, const QString &fileName);

// Longest name, in UTF-8 bytes, kept from a peer: leaves room for "-<n>" under the usual
// 255-byte limit of a file name.
inline constexpr qsizetype kMaxPeerFileNameBytes = 200;

// A peer's offered name as a plain name of a file in the destination folder: reduced to the part
// after its last "/" or "\" without leading dots, refused (none) when nothing is left ("", ".",
// ".."), or when it holds NUL or another control character, or is not valid text; cut to
// kMaxPeerFileNameBytes keeping its extension.
std::optional<QString> safePeerFileName(const QString &offeredName);

// `uniqueFilePath` of the folder for the safe form of the offered name: sub/dir/y.png → folder/y.png.
// Throws GalleryFileError for a refused name.
QString uniqueDestinationPath(const QString &offeredName, const QString &folder);

} // namespace kestrine
