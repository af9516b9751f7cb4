#pragma once

#include "core/records/Records.h"

#include <QObject>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrine {

struct UiContext;

// The device edit dialog: the shown name (editable), whether the device may capture this one,
// and whether it is hidden from the capture list. Nothing changes until OK; OK answers with the
// three fields (see result), Cancel or a dismissal with nothing.
class DeviceEditModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    // What the name field holds when it opens, and again after Done restored the alias.
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY changed)
    Q_PROPERTY(bool allowCapture READ allowCapture WRITE setAllowCapture NOTIFY changed)
    Q_PROPERTY(bool hideDevice READ hideDevice WRITE setHideDevice NOTIFY changed)
    Q_PROPERTY(int deviceType READ deviceType CONSTANT)
    // Mobile platforms cannot be captured: the box is off and a footnote says why.
    Q_PROPERTY(bool captureAvailable READ captureAvailable CONSTANT)
public:
    DeviceEditModel(FavoriteDevice record, bool captureAvailable, QObject *parent = nullptr);

    QString name() const { return m_name; }
    bool editing() const { return m_editing; }
    QString fieldText() const { return m_fieldText; }
    bool allowCapture() const { return m_allowCapture; }
    void setAllowCapture(bool value);
    bool hideDevice() const { return m_hideDevice; }
    void setHideDevice(bool value);
    int deviceType() const { return static_cast<int>(m_record.deviceType); }
    bool captureAvailable() const { return m_captureAvailable; }

    Q_INVOKABLE void startEditing();
    // Done (or Enter in the field): a blank text gives the device its own alias back.
    Q_INVOKABLE void done(const QString &text);
    // OK: what the dialog answers — {editedAlias (a text, or null for none), allowCapture,
    // hideDevice}. A name still being edited counts as if Done had been pressed.
    Q_INVOKABLE QVariantMap result(const QString &text);

    // The record with an answer's three fields; the other fields as given.
    static FavoriteDevice apply(FavoriteDevice record, const QVariantMap &answer);

signals:
    void changed();
    // What the dialog was opened for is gone (the pairing request's page closed): close unanswered.
    void dismissRequested();

private:
    void applyName(const QString &text);

    FavoriteDevice m_record;
    bool m_captureAvailable;
    QString m_name;
    bool m_customName;
    bool m_editing = false;
    QString m_fieldText;
    bool m_allowCapture;
    bool m_hideDevice;
};

// Shows the dialog for `record`; the edited record, or none when it was closed without OK. With
// `closeWith`, the dialog closes unanswered when that object goes.
QCoro::Task<std::optional<FavoriteDevice>> editDeviceDialog(const UiContext &ui, FavoriteDevice record,
                                                            QObject *closeWith = nullptr);

} // namespace kestrine
