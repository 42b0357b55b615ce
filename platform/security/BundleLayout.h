// Where the parts of a bundle are, for signing and for reading its signature.
//
// Two shapes: a "Contents" bundle (applications, plug-ins, app extensions,
// XPC services: Contents/Info.plist, Contents/MacOS/<executable>) and a
// versioned framework (Versions/<Current>/Resources/Info.plist,
// Versions/<Current>/<executable>), whose signed unit is the version folder.
// Paths inside the seal are relative to `base` (Contents/ or the version folder).
#pragma once

#include "platform/core/Expected.h"
#include "platform/foundation/Dictionary.h"

#include <QByteArray>
#include <QString>

namespace kx::codesign {

class BundleLayout {
public:
    // The path is a bundle folder (or a framework's version folder).
    static Expected<BundleLayout> resolve(const QString& path);
    // The version folder a framework's Versions/Current link names: the link's
    // text must be the name of a folder beside it ("A"); empty for anything
    // else, which would leave the bundle. Signer and validator share this rule.
    static QString currentVersionFolder(const QString& frameworkPath);

    QString path;             // as given, without a trailing slash
    QString base;             // Contents, or Versions/<version>
    QString infoPlistPath;
    QString executablePath;   // empty when Info.plist names none
    QString sealPath;         // <base>/_CodeSignature/CodeResources
    QByteArray infoPlistBytes;
    ns::Ref<ns::Dictionary> info;
    bool isFramework = false;
    bool isApplication = false;

    QString identifier() const;   // CFBundleIdentifier, or empty
    // The executable's path relative to `base` ("MacOS/Sample", "Demo").
    QString executableRelativePath() const;
};

} // namespace kx::codesign
