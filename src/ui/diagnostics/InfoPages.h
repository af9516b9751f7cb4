#pragma once

#include "ui/diagnostics/ProductLinks.h"

#include <QObject>
#include <QUrl>
#include <QVariantList>

#include <functional>

namespace kestrine {

struct UiContext;

// Opens an address in the desktop's browser; the page never learns whether that worked.
using UrlOpener = std::function<void(const QUrl &)>;
UrlOpener desktopUrlOpener();

// The about page: the version of this build, the maker's site, the licences, the terms and the
// privacy policy.
class AboutViewModel : public QObject {
    Q_OBJECT
    // Empty when the build carries none: the page then shows no version line.
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString makerHost READ makerHost CONSTANT)
public:
    AboutViewModel(const UiContext &ui, UrlOpener openUrl = desktopUrlOpener(), ProductLinks links = {},
                   QObject *parent = nullptr);

    QString version() const;
    QString makerHost() const { return m_links.makerSite.host(); }

    Q_INVOKABLE void openMakerSite() { m_openUrl(m_links.makerSite); }
    Q_INVOKABLE void openTermsOfUse() { m_openUrl(m_links.termsOfUse); }
    Q_INVOKABLE void openPrivacyPolicy() { m_openUrl(m_links.privacyPolicy); }
    Q_INVOKABLE void openLicenses();

private:
    const UiContext &m_ui;
    UrlOpener m_openUrl;
    ProductLinks m_links;
};

// The licences page: one row per library the program links.
class LicensesViewModel : public QObject {
    Q_OBJECT
    // [{name, text}]
    Q_PROPERTY(QVariantList licenses READ licenses CONSTANT)
public:
    explicit LicensesViewModel(const UiContext &ui, QObject *parent = nullptr);

    QVariantList licenses() const { return m_licenses; }
    Q_INVOKABLE void open(int index);

private:
    const UiContext &m_ui;
    QVariantList m_licenses;
};

// The help page: the help text of the current language, shown as words only, and the link to
// the product's page.
class HelpViewModel : public QObject {
    Q_OBJECT
public:
    explicit HelpViewModel(UrlOpener openUrl = desktopUrlOpener(), ProductLinks links = {}, QObject *parent = nullptr);

    // The help text (Markdown) as rich text without images, links or HTML of its own.
    Q_INVOKABLE QString render(const QString &markdown) const;
    Q_INVOKABLE void openWebsite() { m_openUrl(m_links.productPage); }

private:
    UrlOpener m_openUrl;
    ProductLinks m_links;
};

} // namespace kestrine
