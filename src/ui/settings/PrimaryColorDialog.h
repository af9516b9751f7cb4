#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace kestrine {

struct UiContext;

// The colour picker's swatches: the Material primary colours, red first, blue grey last.
const QList<std::int64_t> &primaryColorSwatches();
// 0xFF2196F3, the blue swatch: the custom colour when "Dynamic" is switched off.
inline constexpr std::int64_t kDefaultCustomColor = 0xFF2196F3;

// The primary colour dialog. Every change is stored at once, so the whole window recolours while
// the dialog is open; Cancel stores the colour the dialog opened with, OK keeps the current one,
// and closing it any other way leaves the last colour stored.
class PrimaryColorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dynamic READ dynamic NOTIFY changed)
    // The chosen swatch, -1 for none (dynamic, or a colour the palette does not hold).
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(QVariantList swatches READ swatches CONSTANT)
public:
    explicit PrimaryColorModel(const UiContext &ui, QObject *parent = nullptr);

    bool dynamic() const { return !m_current.has_value(); }
    int selectedIndex() const;
    QVariantList swatches() const;
    std::optional<std::int64_t> current() const { return m_current; }

    Q_INVOKABLE void setDynamic(bool on);
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void accept();

signals:
    void changed();

private:
    void apply(std::optional<std::int64_t> color);

    const UiContext &m_ui;
    std::optional<std::int64_t> m_initial;
    std::optional<std::int64_t> m_current;
};

QCoro::Task<> showPrimaryColorDialog(const UiContext &ui);

} // namespace kestrine
