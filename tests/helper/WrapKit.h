// What a whole wrap run needs around it, for the end-to-end tests, the example
// script and the wrap benchmark alike: a signing keychain of the emulated Mac
// filled from the certificate kit, and a project document saved by the
// document model. Both work on the current environment (HOME, KX_ROOT), so the
// caller sets up the emulated machine first. Beside them, how the tests read a
// run: its error records and the trees it leaves.
#pragma once

#include "tests/support/SigningKeychain.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace kxtest::wrapkit {

// The kit's signing identities: one per channel (web, App Store, internal).
inline const QStringList kAllIdentities = {QStringLiteral("developer-id-application"),
                                           QStringLiteral("apple-distribution"), QStringLiteral("apple-development")};

// The kit's team as the document stores it.
inline constexpr const char* kTeamText = "{\"name\":\"Sample Dev Ltd\",\"ID\":\"A1B2C3D4E5\"}";

using kxtest::installSigningKeychain;

struct WrapDocument {
    quint64 channel = 1;
    bool team = true;
    // Empty: the application's own folder (the run works in place).
    QString destination;
    // The destination's bits when set (1: the path above, 2: the sub-folder
    // below); else 1 with a destination and 0 without.
    std::optional<quint64> destinationOptions;
    QString subFolderName;
    QString architecturesWeb = QStringLiteral("x86_64 arm64");
    QString architecturesAppStore = QStringLiteral("x86_64 arm64");
    // Language codes between single blanks, " de  fr ".
    QString removeLanguages;
    // Text values laid over the application's Info.plist.
    QList<QPair<QString, QString>> infoPlist;
    // Boolean entitlements of the main executable.
    QList<QPair<QString, bool>> entitlements;
    std::optional<quint64> hardenRuntime;
    std::optional<quint64> appSandbox;
    // The code-signing options' bits (2: sign the non-executable files in
    // Contents/MacOS, such as launcher scripts).
    std::optional<quint64> generalOptions;
};

// Saves a new document package at `path`. Answers an error text, empty on
// success.
QString saveWrapDocument(const QString& path, const WrapDocument& spec);

// The error records (the "!KXEO\t" lines, JSON after the tab) among a
// run's lines of output, in order.
QList<QJsonObject> errorRecords(const QStringList& outLines);

// Every item below `root`, sorted, one line each: its relative path, then
// " -> target" for a link, "/" for a folder, or the SHA-256 of a file's bytes
// (followed by its permission bits in hex when `withPermissions`). Two trees
// alike mean nothing below was changed.
QStringList contentTree(const QString& root, bool withPermissions);

} // namespace kxtest::wrapkit
