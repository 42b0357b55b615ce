/*
 * Answers one known script source from stored settings instead of running it. The checks go from
 * source text to installed application, then consent, then the stored names, and the first that
 * fails decides the answer. Each Outcome built here fills either the result or the error
 * information and leaves the other null.
 */
#include "platform/foundation/DropDMGScripting.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/AutomationConsent.h"
#include "platform/system/Workspace.h"

#include <mutex>

namespace kx::ns::dropdmg {

std::optional<AppleScript::Outcome> run(const QString& source)
{
    // The match is exact, so one blank more or less gives nullopt, which is distinct from an
    // Outcome carrying an error.
    if (source != kConfigurationNamesSource)
        return std::nullopt;
    // The script cannot even be sent to an application that is not there.
    if (kx::system::workspace::applicationForBundleIdentifier(kBundleIdentifier).isEmpty())
        return AppleScript::Outcome{nullptr,
                                    AppleScript::errorInfo(kNotFoundError, QStringLiteral("Can't get application \"DropDMG\"."))};
    if (!kx::system::automation::isAllowed(kBundleIdentifier))
        return AppleScript::Outcome{nullptr, AppleScript::errorInfo(kNotPermittedError,
                                                                    QStringLiteral("Not authorized to send Apple events to DropDMG."))};

    const Ref<Dictionary> domain = UserDefaults::persistentDomainForName(kBundleIdentifier);
    Ref<Object> names = domain ? domain->objectForKey(kNamesKey) : nullptr;
    // A missing domain and a missing key both end here, as an empty list and not an error.
    if (!names)
        return AppleScript::Outcome{Array::make(), nullptr};
    if (dynamic_cast<const Array*>(names.get()) || dynamic_cast<const String*>(names.get()))
        return AppleScript::Outcome{names, nullptr};
    // Reached when the stored object is neither array nor text, for example a number.
    return AppleScript::Outcome{nullptr, AppleScript::errorInfo(-1700, QStringLiteral("Can't make the configurations into type list."))};
}

void install()
{
    static std::once_flag once;
    std::call_once(once, [] { AppleScript::registerHandler(&run); });
}

} // namespace kx::ns::dropdmg
