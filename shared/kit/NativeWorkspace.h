// NSWorkspace as the kit asks it: finding an installed application by its
// bundle identifier (under the emulated Applications folders).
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

    QString description() const override { return QStringLiteral("<NSWorkspace>"); }

private:
    Workspace();
};

} // namespace AppKit
