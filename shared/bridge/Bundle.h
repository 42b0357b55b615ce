// NSBundle: a folder with an Info.plist. An application bundle keeps it in
// Contents/Info.plist, with the executable in Contents/MacOS and resources in
// Contents/Resources; a framework keeps it in Resources/Info.plist (through
// its Resources link), with the executable at its top.
//
// The main bundle is the running program's: the build stages each program in
// such a layout (<Name>.app/Contents/MacOS/<program> beside Contents/Info.plist);
// a program run outside one reads the Info.plist installed beside it
// ("<program>.Info.plist", else "Info.plist"), and its folder stands for the
// bundle. Tests point the main bundle elsewhere.
#pragma once

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Url.h"

#include <QString>

namespace Foundation {

class Bundle : public kx::ns::Object {
public:
    static const kx::ns::Class* objectClass();

    // The running program's bundle (never nil; its Info.plist may be missing).
    static Bundle* mainBundle();
    // Tests: the main bundle as if the program's executable lay at this path.
    // An empty path goes back to the real executable. The program's own
    // state places take its identifier from then on, as the GUI's start
    // names them (StateRoot::nameProgramPlaces).
    static void setMainExecutablePath(const QString& executablePath);

    // The bundle of a folder; nil when the folder does not exist.
    static kx::ns::Ref<Bundle> bundleWithPath(const QString& path);
    static kx::ns::Ref<Bundle> bundleWithURL(const kx::ns::Url* url);

    QString bundlePath() const { return m_bundlePath; }
    QString resourcePath() const;
    QString executablePath() const;
    // Empty (nil) when the Info.plist has none.
    QString bundleIdentifier() const;
    // The Info.plist read when the bundle was made; an empty dictionary without one.
    kx::ns::Ref<kx::ns::Dictionary> infoDictionary() const { return m_info; }
    kx::ns::Ref<kx::ns::Object> objectForInfoDictionaryKey(const QString& key) const;

    QString description() const override;

private:
    Bundle(QString bundlePath, QString contentsPath, QString executablePath, kx::ns::Ref<kx::ns::Dictionary> info);
    static kx::ns::Ref<Bundle> forExecutable(const QString& executablePath);

    QString m_bundlePath;
    QString m_contentsPath;   // where Info.plist lies (a framework: its top)
    bool m_framework = false; // Info.plist in Resources/
    QString m_executablePath; // known for the main bundle
    kx::ns::Ref<kx::ns::Dictionary> m_info;
};

} // namespace Foundation
