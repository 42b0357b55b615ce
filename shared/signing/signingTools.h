// Plain-text diagnostics for support: what decides on this Mac whether signing
// and notarization can work (system, developer tools and licence, the Apple
// signing certificates by team, the authority certificates), and what the
// volume and folder of a document's destination look like. Both only read.
// Lines are joined by "\n" with none after the last; a support request puts
// two line ends between the reports.
#pragma once

#include <QString>

#include <memory>

class codesigningTeam;
class kestrixDocument;

namespace kx {
class FileItem;
}

namespace signingTools {

// The system's code-signing tool; set at start-up, never changed.
extern const QString codesignPath;

// A team only marks which listed certificates fill its five role slots; it
// filters nothing. Every role slot of a given team must hold a proxy.
QString codesigningDiagnostics(const std::shared_ptr<codesigningTeam>& team);

// The document must be given. A destination that cannot be found, or whose
// volume cannot be read, gives a one-line report.
QString destinationDiagnostics(const std::shared_ptr<kestrixDocument>& document);

// Why a destination folder cannot take a wrapped application, or empty: the
// first of "is in the " + `trashCaption` (any path holding ".Trash", letter
// case ignored; nothing else is then looked at), "does not exist", "is
// locked", "is unreadable" and "is read-only". iCloud is the caller's.
QString destinationFolderProblem(const kx::FileItem& folder, const QString& trashCaption);

} // namespace signingTools
