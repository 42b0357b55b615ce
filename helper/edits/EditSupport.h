// Small pieces the bundle edits share: the help pages their error records
// name, the shortening of paths for their log lines, and the writing of a
// property list into the application.
#pragma once

#include "shared/kit/LetterCase.h"

#include <QString>

namespace Foundation {
class NSDictionary;
}

namespace kx {
class FileItem;
}

namespace kxhelper {
class EditedApplication;
}

namespace kxhelper::edits {

inline const QString kHelpModifyingBundle = QStringLiteral("troubleshooting/issuesModifyingBundle.html");
inline const QString kHelpCodeSigning = QStringLiteral("troubleshooting/issuesCodeSigning.html");

using Tarnkit::removeFirstText;

// `text` wrapped in double quotes.
inline QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// `plist` as XML in place of `file`, a file of `application`, through its
// writes beneath the held folder; false with the reason.
bool writePropertyList(EditedApplication& application, const Foundation::NSDictionary& plist, const kx::FileItem& file,
                       QString& error);

} // namespace kxhelper::edits
