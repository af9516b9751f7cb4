#pragma once

#include "core/records/Enums.h"

#include <QString>

namespace kestrine {

// Words the toolkit itself supplies on other platforms and that the text tree therefore does not
// carry: the tooltip (and accessible name) of a page's back button.
QString backButtonLabel(AppLocale locale);

} // namespace kestrine
