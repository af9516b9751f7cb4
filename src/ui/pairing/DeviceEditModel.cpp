/*
 * Holds a working copy of a favorite's shown name, capture permission and hidden flag while the
 * edit dialog is open. Setters and name edits change only this model. result packs the three
 * values into a map, which the dialog answers with. apply writes such a map onto a record.
 * editDeviceDialog joins the two: it opens the dialog and, only for a map answer, applies it to
 * the record it was given.
 */
#include "ui/pairing/DeviceEditModel.h"

#include "ui/common/DialogHost.h"
#include "ui/common/QmlModules.h"
#include "ui/common/UiContext.h"

#include "core/startup/Platform.h"

namespace kestrine {

namespace {
// These keys are shared by result and apply, so the map one writes is the map the other reads.
const QString kEditedAlias = QStringLiteral("editedAlias");
const QString kAllowCapture = QStringLiteral("allowCapture");
const QString kHideDevice = QStringLiteral("hideDevice");
} // namespace

// The name starts as the record's display name. It counts as custom only when the record already
// has an edited alias.
DeviceEditModel::DeviceEditModel(FavoriteDevice record, bool captureAvailable, QObject *parent)
    : QObject(parent), m_record(std::move(record)), m_captureAvailable(captureAvailable),
      m_name(m_record.displayName()), m_customName(m_record.editedAlias.has_value()), m_fieldText(m_name),
      m_allowCapture(m_record.allowCapture), m_hideDevice(m_record.hideDevice)
{
}

// Setting the same value emits nothing.
void DeviceEditModel::setAllowCapture(bool value)
{
    if (value == m_allowCapture)
        return;
    m_allowCapture = value;
    emit changed();
}

void DeviceEditModel::setHideDevice(bool value)
{
    if (value == m_hideDevice)
        return;
    m_hideDevice = value;
    emit changed();
}

// Each edit starts from the current name, discarding text typed in an earlier edit.
void DeviceEditModel::startEditing()
{
    m_editing = true;
    m_fieldText = m_name;
    emit changed();
}

// A blank or whitespace-only text restores the record's own alias and drops the custom flag, so
// result answers a null editedAlias. Other text is kept untrimmed: " Lap " stays " Lap ".
void DeviceEditModel::applyName(const QString &text)
{
    if (!text.trimmed().isEmpty()) {
        m_name = text;
        m_customName = true;
    } else {
        m_name = m_record.alias;
        m_customName = false;
    }
    m_fieldText = m_name;
}

void DeviceEditModel::done(const QString &text)
{
    applyName(text);
    m_editing = false;
    emit changed();
}

// Applies the pending text but leaves m_editing set. The dialog answers with the returned map.
QVariantMap DeviceEditModel::result(const QString &text)
{
    if (m_editing) {
        applyName(text);
        emit changed();
    }
    // With no custom name, a null QVariant is sent, so apply clears any edited alias.
    return {{kEditedAlias, m_customName ? QVariant(m_name) : QVariant()},
            {kAllowCapture, m_allowCapture},
            {kHideDevice, m_hideDevice}};
}

FavoriteDevice DeviceEditModel::apply(FavoriteDevice record, const QVariantMap &answer)
{
    const QVariant name = answer.value(kEditedAlias);
    // Both a missing key and a null value clear editedAlias.
    record.editedAlias = name.isValid() && !name.isNull() ? std::optional(name.toString()) : std::nullopt;
    // A missing key keeps the record's current value.
    record.allowCapture = answer.value(kAllowCapture, record.allowCapture).toBool();
    record.hideDevice = answer.value(kHideDevice, record.hideDevice).toBool();
    return record;
}

QCoro::Task<std::optional<FavoriteDevice>> editDeviceDialog(const UiContext &ui, FavoriteDevice record,
                                                            QObject *closeWith)
{
    // Android and iOS cannot be captured, so there the permission means nothing.
    auto *model = new DeviceEditModel(record, !isMobile());
    // The model is the receiver, so the connection lasts only while the model lives.
    if (closeWith)
        QObject::connect(closeWith, &QObject::destroyed, model, &DeviceEditModel::dismissRequested);
    QVariantMap properties;
    properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject *>(model));
    const std::optional<QVariant> answer =
        co_await ui.dialogs.open(qmlFile(QStringLiteral("Pairing"), QStringLiteral("DeviceEditDialog.qml")), properties);
    // Any answer that is not a map, including none, leaves the record unchanged and answers
    // nothing.
    if (!answer || answer->typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    co_return DeviceEditModel::apply(std::move(record), answer->toMap());
}

} // namespace kestrine
