#pragma once

#include "core/records/Records.h"

#include <QObject>
#include <QRect>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace kestrine {

struct UiContext;

// The crop page of one gallery image: the kept rectangle in the file's pixels, the aspect that
// holds it, the flips; saving writes the file in place and the grid and viewer show it at once.
class ImageCropModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source CONSTANT)
    Q_PROPERTY(int imageWidth READ imageWidth CONSTANT)
    Q_PROPERTY(int imageHeight READ imageHeight CONSTANT)
    Q_PROPERTY(QRect crop READ crop NOTIFY changed)
    // "free", "original" or "square".
    Q_PROPERTY(QString aspect READ aspect NOTIFY changed)
    Q_PROPERTY(bool flipHorizontal READ flipHorizontal NOTIFY changed)
    Q_PROPERTY(bool flipVertical READ flipVertical NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    ImageCropModel(const UiContext &ui, GalleryItem item, QObject *parent = nullptr);

    QUrl source() const { return m_source; }
    int imageWidth() const { return m_size.width(); }
    int imageHeight() const { return m_size.height(); }
    QRect crop() const { return m_crop; }
    QString aspect() const { return m_aspect; }
    bool flipHorizontal() const { return m_flipH; }
    bool flipVertical() const { return m_flipV; }
    bool busy() const { return m_busy; }

    // Held inside the picture and to the chosen aspect.
    Q_INVOKABLE void setCrop(int x, int y, int width, int height);
    Q_INVOKABLE void setAspect(const QString &aspect);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void flipHorizontally();
    Q_INVOKABLE void flipVertically();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void save();

    // Writes the file; awaitable for tests.
    QCoro::Task<> saveCrop();

signals:
    void changed();
    void busyChanged();

private:
    const UiContext &m_ui;
    GalleryItem m_item;
    QUrl m_source;
    QSize m_size;
    QRect m_crop;
    QString m_aspect = QStringLiteral("free");
    bool m_flipH = false;
    bool m_flipV = false;
    bool m_busy = false;
};

} // namespace kestrine
