// NSWorkspace as the kit asks it: finding an installed application by its
// bundle identifier (under the emulated Applications folders) or by the URLs
// it opens, the uniform
// type of a file and the preferred extension of a type, revealing items in the
// file manager and opening files in a given application.
#pragma once

#include "platform/foundation/Array.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Url.h"

namespace AppKit {

class Workspace : public kx::ns::Object {
public:
    static Workspace* sharedWorkspace();
    static const kx::ns::Class* objectClass();

    // The folder URL of the application, or nil.
    kx::ns::Ref<kx::ns::Url> URLForApplicationWithBundleIdentifier(const QString& bundleIdentifier) const;
    // The folder URL of the application that opens the URL, by its scheme
    // (the one the system recorded, else the first that declares it), or nil.
    kx::ns::Ref<kx::ns::Url> URLForApplicationToOpenURL(const kx::ns::Url* url) const;

    // typeOfFile:error: without the error: the item's type, empty when it
    // cannot be examined.
    QString typeOfFile(const QString& path) const;
    // preferredFilenameExtensionForType:, empty when the type has none.
    QString preferredFilenameExtensionForType(const QString& type) const;

    // Brings the file manager forward showing the file URLs' items (other
    // elements are passed over).
    void activateFileViewerSelectingURLs(const kx::ns::Array& urls) const;
    // openURLs:withApplicationAtURL:options:configuration:error: — the open
    // is made before it returns, so its failure is reported: false with
    // `error` set when the application or a file is missing.
    bool openURLsWithApplicationAtURL(const kx::ns::Array& urls, const kx::ns::Url* application,
                                      kx::ns::Ref<kx::ns::Error>& error) const;
    QString description() const override { return QStringLiteral("<NSWorkspace>"); }

private:
    Workspace();
};

// The shared workspace that the AppKit start-up stored; raises
// kx::NilObjectException naming `operation` before the start-up has run.
Workspace& startedWorkspace(const char* operation);

} // namespace AppKit
