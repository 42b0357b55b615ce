// The running program as a bundle with an identifier, so that the folders
// named after it (Application Support with its session logs and window
// restoration file) exist for the window tests; and back to none.
#pragma once

#include "shared/bridge/Bundle.h"
#include "shared/kit/ApplicationInfo.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace kxtest {

// Makes "Kestrix.app" (identifier "com.example.kestrix") in `folder`.
inline bool useProgramBundle(const QString& folder)
{
    const QString bundle = folder + QStringLiteral("/Kestrix.app");
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    QDir().mkpath(QDir::homePath() + QStringLiteral("/Library/Application Support"));
    QFile plist(bundle + QStringLiteral("/Contents/Info.plist"));
    if (!plist.open(QIODevice::WriteOnly))
        return false;
    plist.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.kestrix</string>
<key>CFBundleName</key><string>Kestrix</string>
<key>CFBundleShortVersionString</key><string>4.2.1</string>
<key>CFBundleVersion</key><string>117</string>
</dict></plist>
)");
    plist.close();
    const QString executable = bundle + QStringLiteral("/Contents/MacOS/Kestrix");
    Foundation::Bundle::setMainExecutablePath(executable);
    Tarnkit::application() = Tarnkit::ApplicationObject{QStringLiteral("4.2.1"), 4, 2, 1, 117, kx::FileItem(executable)};
    return true;
}

inline void stopUsingProgramBundle()
{
    Foundation::Bundle::setMainExecutablePath(QString());
    Tarnkit::application() = Tarnkit::ApplicationObject{};
}

} // namespace kxtest
