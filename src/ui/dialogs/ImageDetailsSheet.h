#pragma once

#include "core/devices/FavoritesStore.h"
#include "core/records/Records.h"

#include <QObject>

#include <qcoro/qcorotask.h>

namespace kestrine {

class Translations;
struct UiContext;

// Where a gallery image came from, as the details sheet names it.
struct ImageSource {
    QString name;
    // Its device type's glyph; `unknown` for a device that is no longer paired.
    DeviceType iconType = DeviceType::unknown;
    bool operator==(const ImageSource &) const = default;
};

// No fingerprint or no alias: taken here ("This Device", this device's type). A paired device
// with the fingerprint: its shown name and type. Otherwise the alias stored with the item.
ImageSource imageSource(const GalleryItem &item, const FavoriteDevices &paired, const Translations &texts,
                        DeviceType thisDeviceType);

// "1920x1080 (1.2 MB)" for the image file at `path`; "" when it is missing or not an image.
QString imageInfoText(const QString &path);

// What the sheet shows of one item; every text of it is plain text (names come from peers).
class ImageDetailsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    Q_PROPERTY(QString infoText READ infoText NOTIFY infoTextChanged)
    Q_PROPERTY(QString dateText READ dateText CONSTANT)
    Q_PROPERTY(QString sourceName READ sourceName CONSTANT)
    // The source's DeviceType as its index.
    Q_PROPERTY(int sourceType READ sourceType CONSTANT)
public:
    ImageDetailsModel(QString fileName, QString dateText, ImageSource source, QObject *parent = nullptr);

    QString fileName() const { return m_fileName; }
    QString infoText() const { return m_infoText; }
    QString dateText() const { return m_dateText; }
    QString sourceName() const { return m_source.name; }
    int sourceType() const { return static_cast<int>(m_source.iconType); }

    // Reads the image's size on the next turn of the event loop; the line stays empty until then.
    void readInfoFrom(const QString &path);

signals:
    void infoTextChanged();

private:
    QString m_fileName;
    QString m_infoText;
    QString m_dateText;
    ImageSource m_source;
};

// Shows the sheet for the item until it is closed.
QCoro::Task<> showImageDetails(const UiContext &ui, GalleryItem item);

} // namespace kestrine
