/*
 * Answers the signing code's requests for colours and icons by messaging AppKit objects at run
 * time, with the base class's colour as the fallback.
 */
#include "app/core/appkit/GuiSigningAppearance.h"

#include "shared/kit/AppKit.h"

#include "platform/foundation/Runtime.h"

namespace AppKit {

kx::Color GuiSigningAppearance::systemColor(const QString& name)
{
    const kx::ns::Class* colorClass = NSColorClass();
    // The colour name is sent as the selector, so the class is first asked whether it responds to
    // it.
    if (!colorClass || !kx::ns::respondsToSelector(colorClass, name.toLatin1()))
        return SigningAppearance::systemColor(name);
    kx::ns::Object* color = kx::ns::objectFromValue(kx::ns::sendMessage(colorClass, name.toLatin1()));
    return color ? Tarnkit::radoColorFromNSColor(color) : SigningAppearance::systemColor(name);
}

Security::ImageHandle GuiSigningAppearance::classicIcon(const QString& code)
{
    kx::ns::Object* workspace = NSWorkspace_sharedWorkspace();
    QString quoted = code;
    // The code is sent in single quotes: TEXT becomes 'TEXT', while one that already starts with a
    // quote passes unchanged.
    if (!quoted.startsWith(u'\''))
        quoted = u'\'' + quoted + u'\'';
    kx::ns::Object* image = kx::ns::objectFromValue(kx::ns::sendMessage(workspace, "iconForFileType:", {quoted}));
    if (!image)
        return nullptr;
    // The deleter below undoes this retain; changing one without the other leaks or over-releases
    // the image.
    image->retain();
    return Security::ImageHandle(static_cast<void*>(image), [](void* held) { static_cast<kx::ns::Object*>(held)->release(); });
}

} // namespace AppKit
