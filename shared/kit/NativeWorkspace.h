// NSWorkspace as the kit asks it: finding an installed application by its
// bundle identifier (under the emulated Applications folders), and the
// uniform type of a file and the preferred extension of a type.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Url.h"

namespace AppKit {

class Workspace : public kx::ns::Object {
public:
    static Workspace* sharedWorkspace();
    static const kx::ns::Class* objectClass();

    // The folder URL of the application, or nil.
    kx::ns::Ref<kx::ns::Url> URLForApplicationWithBundleIdentifier(const QString& bundleIdentifier) const;

    // typeOfFile:error: without the error: the item's type, empty when it
    // cannot be examined.
    QString typeOfFile(const QString& path) const;
    // preferredFilenameExtensionForType:, empty when the type has none.
    QString preferredFilenameExtensionForType(const QString& type) const;
    QString description() const override { return QStringLiteral("<NSWorkspace>"); }

private:
    Workspace();
};

// The shared workspace that the AppKit start-up stored; raises
// kx::NilObjectException naming `operation` before the start-up has run.
Workspace& startedWorkspace(const char* operation);

} // namespace AppKit
