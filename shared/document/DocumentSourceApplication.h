// What the project document reads of the application it processes. The
// application model implements it; the document only holds one (the window
// sets it) and never opens an application itself.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

#include <memory>

namespace Foundation {
class NSMutableDictionary;
}

class DocumentCertificate;

class DocumentSourceApplication {
public:
    enum appTypeValue : qint64 {
        appBundle = 0,        // an application or plug-in bundle
        executableFolder = 1, // a folder that holds an executable
        singleFile = 2,       // a single Mach-O file
    };

    virtual ~DocumentSourceApplication() = default;

    virtual appTypeValue type() const = 0;
    bool isAppBundle() const { return type() == appBundle; }
    // The bundle, folder or file; none when the source holds no reference.
    virtual kx::FileItem file() const = 0;
    // A bundle's Contents/Resources (aliases followed); none for the other kinds.
    virtual kx::FileItem resourcesFolder() const = 0;
    // The Info.plist, read on first use and kept: nil for a bundle whose
    // Info.plist is no dictionary, an empty dictionary for the other kinds.
    virtual std::shared_ptr<Foundation::NSMutableDictionary> info() = 0;
    virtual QString identifier() = 0;
    virtual QString name() = 0;
    // The executable's architectures, single spaces between, "arm64e" as "arm64".
    virtual QString CPUArchitectures() const = 0;
    // The leaf certificate of the present signature; nil when not signed.
    virtual std::shared_ptr<DocumentCertificate> signingCertificate() = 0;
    // A new source of the same file, read afresh and shared with nobody (a
    // worker thread's copy of the document); nil when it can no longer be
    // read, or when the model keeps no file to read it from.
    virtual std::shared_ptr<DocumentSourceApplication> reopened() const { return nullptr; }
};
