#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace kestrine {

// Crops and flips an image file in place, under the same name.
class ImageEditor {
public:
    using Encoder = std::function<QByteArray(const QImage &)>;

    // Reads the file, keeps `crop` (in the file's pixels, clipped to the picture), mirrors it and
    // writes the PNG over the file through a temporary file renamed into place: a failed write
    // (a full disk, a file size limit) leaves the original as it was. Throws with the reason.
    static void apply(const QString &path, const QRect &crop, bool flipHorizontally, bool flipVertically,
                      const Encoder &encode);

    // The same on a worker thread: an 8K picture takes seconds to decode and encode.
    static QCoro::Task<> applyInBackground(QString path, QRect crop, bool flipHorizontally, bool flipVertically,
                                           Encoder encode);
};

} // namespace kestrine
