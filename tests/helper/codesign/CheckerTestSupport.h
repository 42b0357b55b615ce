// Framework folders made on disk for the checker tests, and the layout of a
// folder as text (links with their stored targets), to compare before and
// after a pass.
#pragma once

#include "helper/codesign/appComponentChecker.h"

#include <QString>
#include <QStringList>

namespace kxtest::checkers {

// An Info.plist in XML with CFBundleExecutable and CFBundleIdentifier (either
// left out when empty).
void writeInfoPlist(const QString& path, const QString& executable, const QString& identifier);
void writeFile(const QString& path, const QByteArray& bytes);
void makeLink(const QString& path, const QString& target);

// <folder>/<name>.framework in the standard versioned layout with version
// "A": the executable (a real dylib), Resources/Info.plist, Versions/Current
// -> A and the two top-level links.
QString makeVersionedFramework(const QString& folder, const QString& name = QStringLiteral("Demo"));

// Every entry below `root`, sorted: "/path" for files, "/path/" for folders,
// "/path -> target" for links (never followed).
QStringList layout(const QString& root);

// "code|message|resolution|fileName|fixable" for each issue.
QStringList issueLines(const appComponentChecker& checker);

} // namespace kxtest::checkers
