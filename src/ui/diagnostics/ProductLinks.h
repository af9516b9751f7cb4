#pragma once

#include <QString>
#include <QUrl>

namespace kestrine {

// The addresses the about and help pages open. The product has no public site yet: these stand
// under the reserved ".example" domain, so a click can never reach somebody else's site.
struct ProductLinks {
    QUrl makerSite{QStringLiteral("https://kestrine.example/")};
    QUrl productPage{QStringLiteral("https://kestrine.example/app")};
    QUrl termsOfUse{QStringLiteral("https://kestrine.example/terms")};
    QUrl privacyPolicy{QStringLiteral("https://kestrine.example/privacy")};
};

} // namespace kestrine
