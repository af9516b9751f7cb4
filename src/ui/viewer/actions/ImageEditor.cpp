/*
 * Crops and flips an image file in place. apply decodes the file with orientation applied, clips
 * the rectangle to the picture, mirrors it, encodes it through the given encoder and replaces the
 * file through QSaveFile, throwing with a reason at each failing step. applyInBackground runs
 * apply on the global thread pool and carries any error text back through a QPromise, rethrowing
 * it in the awaiting coroutine.
 */
#include "ui/viewer/actions/ImageEditor.h"

#include <QFuture>
#include <QImageReader>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace kestrine {

void ImageEditor::apply(const QString &path, const QRect &crop, bool flipHorizontally, bool flipVertically,
                        const Encoder &encode)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error(reader.errorString().toStdString());
    // An invalid crop, such as a default QRect, keeps the whole picture. Otherwise the crop is
    // clipped: a 500×500 crop at (900,0) on a 1000×800 picture keeps 100×500.
    const QRect kept = crop.isValid() ? crop.intersected(image.rect()) : image.rect();
    if (kept.isEmpty())
        throw std::runtime_error("The crop lies outside the picture");
    image = image.copy(kept);
    if (flipHorizontally || flipVertically)
        image.mirror(flipHorizontally, flipVertically);
    const QByteArray png = encode(image);
    if (png.isEmpty())
        throw std::runtime_error("The picture could not be encoded");
    QSaveFile file(path);
    // Unbuffered: Qt 6.4's commit() renames the file into place even when flushing its buffer
    // failed (EFBIG, ENOSPC), so a write must fail where it happens.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(png) != png.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

QCoro::Task<> ImageEditor::applyInBackground(QString path, QRect crop, bool flipHorizontally, bool flipVertically,
                                             Encoder encode)
{
    // The promise is shared, so the pool task and this coroutine both hold it. The error travels
    // as the future's result rather than as an exception, and an empty string means success.
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    // The future is started before the task is queued, so the awaiting side sees it running.
    promise->start();
    QThreadPool::globalInstance()->start([promise, path, crop, flipHorizontally, flipVertically, encode] {
        QString error;
        try {
            apply(path, crop, flipHorizontally, flipVertically, encode);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
            // An exception with an empty message gets a text, since an empty result would read as
            // success.
            if (error.isEmpty())
                error = QStringLiteral("Unknown error");
        }
        promise->addResult(error);
        promise->finish();
    });
    const QString error = co_await future;
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

} // namespace kestrine
