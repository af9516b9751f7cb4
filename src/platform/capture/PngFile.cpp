#include "platform/capture/PngFile.h"

#include "platform/capture/CaptureDisplay.h"
#include "platform/capture/PngEncoder.h"

#include <QFuture>
#include <QPromise>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace kestrine {

void writePngFile(const QImage &image, const QString &path)
{
    if (image.isNull())
        throw CaptureError("There is no image to write");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw CaptureError(QStringLiteral("Could not create %1: %2").arg(path, file.errorString()).toStdString());
    const QByteArray png = encodeScreenPng(image, QThread::idealThreadCount());
    if (png.isEmpty())
        throw CaptureError(QStringLiteral("Could not encode the image of %1").arg(path).toStdString());
    if (file.write(png) != png.size() || !file.commit())
        throw CaptureError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()).toStdString());
}

QCoro::Task<> writePngFileInBackground(QImage image, QString path)
{
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, image = std::move(image), path]() {
        QString error;
        try {
            writePngFile(image, path);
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
