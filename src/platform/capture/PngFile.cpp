#include "platform/capture/PngFile.h"

#include "platform/capture/CaptureDisplay.h"
#include "platform/capture/PngEncoder.h"

#include <QFuture>
#include <QFile>
#include <QPromise>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <memory>
#include <type_traits>

namespace kestrine {

namespace {

// QSaveFile for a durable file (its commit syncs before the rename), QFile in place otherwise.
template <typename File>
void writeEncoded(File &file, const QByteArray &png, const QString &path)
{
    // Unbuffered: Qt 6.4's QSaveFile::commit() renames the file into place even when flushing its
    // buffer failed, and a write error must reach us here rather than be lost.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) // truncates the reservation
        throw CaptureError(QStringLiteral("Could not create %1: %2").arg(path, file.errorString()).toStdString());
    bool written = file.write(png) == png.size();
    if constexpr (std::is_same_v<File, QSaveFile>) {
        written = written && file.commit();
    } else {
        written = written && file.flush();
        file.close();
    }
    if (!written)
        throw CaptureError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace

void writePngFile(const QImage &image, const QString &path, FileDurability durability)
{
    if (image.isNull())
        throw CaptureError("There is no image to write");
    // Encoded before the file is opened: a failed encoder leaves the reservation as it was.
    const QByteArray png = encodeScreenPng(image, QThread::idealThreadCount());
    if (png.isEmpty())
        throw CaptureError(QStringLiteral("Could not encode the image of %1").arg(path).toStdString());
    if (durability == FileDurability::durable) {
        QSaveFile file(path);
        writeEncoded(file, png, path);
    } else {
        QFile file(path);
        writeEncoded(file, png, path);
    }
}

QCoro::Task<> writePngFileInBackground(QImage image, QString path, FileDurability durability)
{
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, image = std::move(image), path, durability]() {
        QString error;
        try {
            writePngFile(image, path, durability);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        promise->addResult(error);
        promise->finish();
    });
    const QString error = co_await future;
    if (!error.isEmpty())
        throw CaptureError(error.toStdString());
}

} // namespace kestrine
