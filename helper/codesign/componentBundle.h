// The bundle object the component checkers read, in the way the system's
// bundle reader finds the parts of a folder:
// - a "Contents" folder: Contents/Info.plist, Contents/MacOS/<executable>;
// - a "Resources" entry at the top (a framework, usually a link into
//   Versions/Current): Resources/Info.plist, <executable> at the top;
// - no such entry but Versions/Current/Resources (a framework whose top-level
//   links are missing): the same inside Versions/Current;
// - otherwise flat: Info.plist and <executable> at the top.
// The executable's name is CFBundleExecutable, else the folder's name without
// its extension; its location is known only when something is there.
//
// Everything is read once, when the object is made.
#pragma once

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Object.h"

#include <QString>

class componentBundle : public kx::ns::Object {
public:
    static const kx::ns::Class* objectClass();

    // The bundle of a folder; nil when the path is no folder.
    static kx::ns::Ref<componentBundle> bundleWithPath(const QString& path);

    QString bundlePath() const { return m_bundlePath; }
    // Where the Info.plist is looked for, whether it is there or not.
    QString infoPlistPath() const { return m_infoPlistPath; }
    // Nil when there is no readable Info.plist dictionary.
    kx::ns::Ref<kx::ns::Dictionary> infoDictionary() const { return m_info; }
    kx::ns::Ref<kx::ns::Object> objectForInfoDictionaryKey(const QString& key) const;
    // Empty when the Info.plist names none.
    QString bundleIdentifier() const;
    // The executable's path, empty when nothing is there.
    QString executablePath() const;

    QString description() const override;

private:
    componentBundle(QString bundlePath, QString infoPlistPath, QString executableFolder,
                    kx::ns::Ref<kx::ns::Dictionary> info);

    QString m_bundlePath;
    QString m_infoPlistPath;
    QString m_executableFolder;
    kx::ns::Ref<kx::ns::Dictionary> m_info;
};

