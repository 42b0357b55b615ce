// What a path on disk holds, looked at once: whether anything is there,
// whether it is a folder, and for a folder every layout fact a bundle reader
// decides on (a Contents folder with its Info.plist and MacOS, a Versions
// folder with its Current link and the version it names, an Info.plist at the
// root, whether the folder is itself a framework's version folder).
//
// The signer and the validator accept different subsets of these layouts and
// word their refusals differently; both decide from these facts, so they can
// never disagree about what is on disk, only about what they take.
#pragma once

#include <QString>

namespace kx::codesign {

class CodeOnDisk {
public:
    // Never fails: a missing path answers exists == false.
    static CodeOnDisk inspect(const QString& path);

    QString path;                    // as given, cleaned, without a trailing slash
    bool exists = false;             // something is there, a link followed
    bool isSymLink = false;          // the path itself is a link, dangling or not
    bool isFolder = false;

    // Folder facts; all false or empty for anything else.
    bool hasContents = false;              // Contents/ is a folder
    bool hasContentsInfoPlist = false;     // Contents/Info.plist exists
    bool hasContentsMacOS = false;         // Contents/MacOS is a folder
    bool hasVersions = false;              // Versions/ is a folder
    bool hasCurrentLink = false;           // Versions/Current is a symbolic link
    // The version Versions/Current names ("A"), when its text is the name of
    // a folder beside it; empty when it would leave the bundle or names nothing.
    QString currentVersion;
    // The one folder inside Versions, when there is exactly one.
    QString onlyVersion;
    bool hasRootInfoPlist = false;         // Info.plist at the folder's root
    // The path sits in a folder named Versions (a framework's version
    // folder, given directly); known for files too, as it is the parent's name.
    bool isVersionFolder = false;
};

} // namespace kx::codesign
