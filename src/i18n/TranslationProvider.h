#pragma once

#include "LocaleSettings.h"

#include <QObject>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

class QQmlEngine;

namespace kestrine {

// The one object through which QML reads texts, published as the context property "texts".
// `texts.tr` is the current tree as nested maps (plain and parameter texts as strings, plural
// texts as {one, other}, deviceTypes as a list); it is replaced on every locale switch, so each
// binding that reads it is re-evaluated:
//
//     text: texts.tr.gallery.trash
//     text: texts.format(texts.tr.errors.offline, {name: device.alias})
//     text: texts.plural(texts.tr.messages.movedToTrash, count)
//
// Texts that carry a peer's words (aliases, file names) must be shown with Text.PlainText.
class TranslationProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap tr READ tr NOTIFY translationsChanged)
    Q_PROPERTY(QString localeTag READ currentLocaleTag NOTIFY translationsChanged)
    // The 22 locales in order as {tag, name}; the name stays empty until the locale is loaded.
    Q_PROPERTY(QVariantList languages READ languages NOTIFY languagesChanged)
public:
    explicit TranslationProvider(LocaleSettings &settings, QObject *parent = nullptr);

    std::shared_ptr<const Translations> translations() const { return m_tree; }
    QVariantMap tr() const { return m_map; }
    QString currentLocaleTag() const;

    Q_INVOKABLE QString format(const QString &pattern, const QVariantMap &params) const;
    Q_INVOKABLE QString plural(const QVariantMap &forms, int count, const QVariantMap &params = {}) const;

    QVariantList languages() const;
    // Loads every locale (the language dialog does this when it opens) and then announces the
    // full list of names once.
    Q_INVOKABLE void preloadLanguages();

    // Places the provider around everything the engine loads.
    void install(QQmlEngine &engine);

signals:
    void translationsChanged();
    void languagesChanged();

private:
    QCoro::Task<> rebuild(AppLocale locale);
    QCoro::Task<> preload();
    void publish(std::shared_ptr<const Translations> tree);

    LocaleSettings &m_settings;
    std::shared_ptr<const Translations> m_tree;
    QVariantMap m_map;
};

// The tree published by the provider above a QML element; fails without one.
std::shared_ptr<const Translations> translationsOf(const QObject *element);

// The tree as nested maps, keyed by the text paths.
QVariantMap toVariantMap(const TextTree &tree);

} // namespace kestrine
