/*
 * Holds the about, licences and help pages' view models. Outside addresses go through an injected
 * UrlOpener and inner pages through the navigator, so tests can watch both without a browser. The
 * licences are read once, in the constructor, into name and text maps.
 */
#include "ui/diagnostics/InfoPages.h"

#include "ui/diagnostics/HelpText.h"
#include "ui/diagnostics/Licenses.h"
#include "ui/common/Navigator.h"
#include "ui/common/UiContext.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace kestrine {

UrlOpener desktopUrlOpener()
{
    // openUrl's boolean result is dropped, so the caller never learns whether opening the address
    // worked.
    return [](const QUrl &url) { QDesktopServices::openUrl(url); };
}

AboutViewModel::AboutViewModel(const UiContext &ui, UrlOpener openUrl, ProductLinks links, QObject *parent)
    : QObject(parent), m_ui(ui), m_openUrl(std::move(openUrl)), m_links(std::move(links))
{
}

// The version set on QCoreApplication, which is empty when none was set.
QString AboutViewModel::version() const { return QCoreApplication::applicationVersion(); }

void AboutViewModel::openLicenses() { m_ui.navigator.push(QStringLiteral("licenses")); }

LicensesViewModel::LicensesViewModel(const UiContext &ui, QObject *parent) : QObject(parent), m_ui(ui)
{
    // Only name and text reach the page; each entry's package field is left out.
    for (const LicenseEntry &entry : bundledLicenses())
        m_licenses.append(QVariantMap{{QStringLiteral("name"), entry.name}, {QStringLiteral("text"), entry.text}});
}

void LicensesViewModel::open(int index)
{
    // An index outside the list is ignored rather than opening an empty page.
    if (index < 0 || index >= m_licenses.size())
        return;
    const QVariantMap entry = m_licenses[index].toMap();
    m_ui.navigator.push(QStringLiteral("license"), {{QStringLiteral("title"), entry.value(QStringLiteral("name"))},
                                                    {QStringLiteral("licenseText"), entry.value(QStringLiteral("text"))}});
}

HelpViewModel::HelpViewModel(UrlOpener openUrl, ProductLinks links, QObject *parent)
    : QObject(parent), m_openUrl(std::move(openUrl)), m_links(std::move(links))
{
}

QString HelpViewModel::render(const QString &markdown) const { return helpTextHtml(markdown); }

} // namespace kestrine
