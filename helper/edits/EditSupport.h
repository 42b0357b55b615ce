// Small pieces the bundle edits share: the help pages their error records
// name, and the shortening of paths for their log lines.
#pragma once

#include "shared/kit/LetterCase.h"

#include <QString>

namespace kxhelper::edits {

inline const QString kHelpModifyingBundle = QStringLiteral("troubleshooting/issuesModifyingBundle.html");
inline const QString kHelpCodeSigning = QStringLiteral("troubleshooting/issuesCodeSigning.html");

using Tarnkit::removeFirstText;

// `text` wrapped in double quotes.
inline QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

} // namespace kxhelper::edits
