// What a path on disk holds, looked at once: whether anything is there,
// whether it is a folder, and for a folder every layout fact a bundle reader
// decides on (a Contents folder with its Info.plist and MacOS, a Versions
// folder with its Current link and the version it names, an Info.plist at the
// root, whether the folder is itself a framework's version folder).
//
// The signer and the validator accept different subsets of these layouts and
// word their refusals differently; both decide from these facts, so they can
// never disagree about what is on disk, only about what they take.
//
// A plain file's kind is decided from its bytes in the same way: Mach-O (thin
// or universal, with its slices listed from the fat header), disk image, or
// any other file. The two readers have always differed in how short a file
// they take as Mach-O and how many slices they accept; each passes its own
// Limits, the walk is one.
//
// What counts as nested code in a bundle's nested-code places is one decision
// (nestedCode), taken by the signer when it seals a bundle and by the
// validator when it walks that seal, so the two can never record and check
// different things.
#pragma once

#include "platform/macho/MachOReader.h"
#include "platform/security/CodeKind.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>

namespace kx::codesign {

// What a path in a nested-code place (a folder whose seal rule says nested)
// holds: nothing the seal records as code, a bundle, or a file of code.
enum class NestedCode { None, Bundle, File };

class CodeOnDisk {
public:
    // How much a reader demands of bytes before it calls them Mach-O.
    struct Limits {
        qsizetype minimumThin = 0;          // bytes a thin file must have
        qsizetype minimumUniversal = 8;     // bytes a universal file must have
        std::uint32_t maximumSlices = 0;    // a larger count is not Mach-O (Java class files share the magic)
        bool eitherByteOrder = false;       // thin headers written big-endian count too
    };
    // The signer writes only little-endian slices and keeps its slice table small.
    static constexpr Limits signerLimits{4, 8, 32, false};
    static constexpr Limits validatorLimits{28, 8, 64, true};

    // A plain file's bytes, looked at once.
    struct FileBytes {
        CodeKind kind = CodeKind::Generic;  // MachO, DiskImage or Generic
        bool universal = false;
        bool wide = false;                  // 0xCAFEBABF: 64-bit offsets and sizes
        // Universal: the count the fat header gives, and the entries wholly
        // inside the file (fewer than the count when the table is cut off).
        // Thin: one entry spanning the file.
        std::uint32_t sliceCount = 0;
        QList<macho::FatEntry> slices;
    };
    static FileBytes classify(QByteArrayView bytes, const Limits& limits);

    // Never fails: a missing path answers exists == false.
    static CodeOnDisk inspect(const QString& path);

    // A folder is a bundle by its shape, a Contents folder or a Versions
    // folder, never by its name: a resource folder called "Data.bundle" is
    // sealed file by file. A file is code when it is Mach-O by the validator's
    // limits or carries a signature in its attributes. A symbolic link is
    // neither: the seal records its target text.
    static NestedCode nestedCode(const QString& path);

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
