/*
 * Answers for the running process through a single object that is never deleted: a value set on it
 * wins, otherwise the bundle and process information are asked again on each call.
 */
#include "shared/kit/NativeRunningApplication.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/ProcessInfo.h"

#include "platform/foundation/String.h"

namespace AppKit {

RunningApplication::RunningApplication() : Object(objectClass()) {}

const kx::ns::Class* RunningApplication::objectClass()
{
    static const kx::ns::Class* const cls =
        kx::ns::Class::registerClass(QStringLiteral("NSRunningApplication"), kx::ns::Class::NSObject());
    return cls;
}

RunningApplication* RunningApplication::currentApplication()
{
    static RunningApplication* const instance = new RunningApplication();
    return instance;
}

QString RunningApplication::localizedName() const
{
    // A set name counts even when it is empty.
    if (m_name)
        return *m_name;
    const Foundation::Bundle* bundle = Foundation::Bundle::mainBundle();
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        const auto* name = kx::ns::objectCast<const kx::ns::String>(
            bundle->infoDictionary()->borrowObjectForKey(QLatin1String(key)));
        // A missing, non-string or empty entry falls to the next key: an empty CFBundleDisplayName
        // with CFBundleName "Notes" gives "Notes".
        if (name && !name->value().isEmpty())
            return name->value();
    }
    return Foundation::ProcessInfo::processInfo()->processName();
}

std::int64_t RunningApplication::processIdentifier() const
{
    return Foundation::ProcessInfo::processInfo()->processIdentifier();
}

kx::ns::Ref<kx::ns::Date> RunningApplication::launchDate() const
{
    // The set date may itself be nil, which poses as an unknown start.
    if (m_launchDate)
        return *m_launchDate;
    return Foundation::ProcessInfo::processInfo()->startDate();
}

} // namespace AppKit
