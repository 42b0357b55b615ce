/*
 * Decides whether the emulated macOS release has a selector or class by comparing its first
 * release, from a fixed table, with the emulated version. installAvailability() puts this check
 * ahead of the root class's own answer, so the table can only turn a yes into a no and the
 * original implementation still decides the rest. It changes what the queries report and removes
 * no method.
 */
#include "platform/ui/appkit/Availability.h"

#include "platform/foundation/Runtime.h"
#include "platform/system/SystemVersion.h"

#include <QHash>

namespace kx::ui::appkit {

namespace {

struct Entry {
    const char* name;
    SystemRelease first;
};

// Messages whose first release decides a fallback somewhere in the program.
constexpr Entry kSelectors[] = {
    // 11.0
    {"currentDrawingAppearance", {11, 0}},
    {"imageWithSystemSymbolName:accessibilityDescription:", {11, 0}},
    {"allowedContentTypes", {11, 0}},
    {"setAllowedContentTypes:", {11, 0}},
    {"setSubtitle:", {11, 0}},
    {"subtitle", {11, 0}},
    {"setHasDestructiveAction:", {11, 0}},
    {"setNavigational:", {11, 0}},
    {"setToolbarStyle:", {11, 0}},
    {"toolbarStyle", {11, 0}},
    {"setSearchField:", {11, 0}},
    // 10.15
    {"systemIndigoColor", {10, 15}},
    // 10.14: content backgrounds, the accent colour, unemphasized selections
    {"alternatingContentBackgroundColors", {10, 14}},
    {"selectedContentBackgroundColor", {10, 14}},
    {"unemphasizedSelectedContentBackgroundColor", {10, 14}},
    {"unemphasizedSelectedTextBackgroundColor", {10, 14}},
    {"unemphasizedSelectedTextColor", {10, 14}},
    {"controlAccentColor", {10, 14}},
    {"separatorColor", {10, 14}},
    // 10.13: the find highlight, secure-coding archiving
    {"findHighlightColor", {10, 13}},
    {"archivedDataWithRootObject:requiringSecureCoding:error:", {10, 13}},
    {"unarchivedObjectOfClass:fromData:error:", {10, 13}},
    // 10.12 (believed)
    {"setEmphasized:", {10, 12}},
};

constexpr Entry kClasses[] = {
    {"NSSearchToolbarItem", {11, 0}},
    {"NSSwitch", {10, 15}},
};

// Window tabbing is not built: nothing may offer it.
constexpr const char* kNever[] = {
    "setAllowsAutomaticWindowTabbing:",
    "allowsAutomaticWindowTabbing",
    "newWindowForTab:",
};

// Taking the array by reference lets N be deduced, so both tables share one search. Names must
// match exactly, colons included: subtitle does not find setSubtitle:.
template <std::size_t N>
std::optional<SystemRelease> lookUp(const Entry (&table)[N], const QByteArray& name)
{
    for (const Entry& entry : table)
        if (name == entry.name)
            return entry.first;
    return std::nullopt;
}

} // namespace

// A selector in kNever gives nullopt here, just like one that is not listed; selectorExists()
// tells the two apart.
std::optional<SystemRelease> firstReleaseOfSelector(const QByteArray& selector)
{
    return lookUp(kSelectors, selector);
}

std::optional<SystemRelease> firstReleaseOfClass(const QString& name)
{
    return lookUp(kClasses, name.toLatin1());
}

SystemRelease emulatedRelease()
{
    const kx::system::SystemVersion version = kx::system::SystemVersion::current();
    return {version.major(), version.minor()};
}

bool selectorExists(const QByteArray& selector)
{
    // Checked first because the release table does not hold these names, and an unlisted name
    // counts as present.
    for (const char* never : kNever)
        if (selector == never)
            return false;
    const std::optional<SystemRelease> first = firstReleaseOfSelector(selector);
    // Releases compare by major, then minor: with 10.15 emulated, systemIndigoColor (10.15) exists
    // and setSubtitle: (11.0) does not, since 10 is below 11 whatever the minor.
    return !first || emulatedRelease() >= *first;
}

bool classExists(const QString& name)
{
    const std::optional<SystemRelease> first = firstReleaseOfClass(name);
    return !first || emulatedRelease() >= *first;
}

const kx::ns::Class* NSClassFromString(const QString& name)
{
    // The check comes before the registry, so a class that is registered but too new for the
    // emulated release is still nil.
    if (!classExists(name))
        return nullptr;
    return kx::ns::Class::named(name);
}

void installAvailability()
{
    // The static initialiser runs the body once; a second run would wrap the wrappers.
    static const bool installed = [] {
        using kx::ns::Handle;
        const kx::ns::Class* root = kx::ns::Class::NSObject();
        // Both wrap NSObject's own answers, which read the class the lookup
        // started from; the wrappers run inside the same send.
        const kx::ns::Implementation responds = root->instanceMethod("respondsToSelector:")->implementation;
        // The original was copied out before this replacement and is captured by value; looking
        // the method up inside the wrapper would find the wrapper and recurse. A send without
        // arguments goes straight to the original.
        root->replaceMethod("respondsToSelector:", [responds](Handle receiver, const QByteArray& selector, const QVariantList& arguments) -> QVariant {
            if (!arguments.isEmpty() && !selectorExists(kx::ns::selectorFromValue(arguments.first())))
                return false;
            return responds(receiver, selector, arguments);
        }, "c@::");
        const kx::ns::Class* meta = root->metaclass();
        // Wrapped only where the metaclass has it, while respondsToSelector: above must already be
        // registered on the root.
        if (const auto instances = meta->instanceMethod("instancesRespondToSelector:")) {
            const kx::ns::Implementation original = instances->implementation;
            meta->replaceMethod("instancesRespondToSelector:", [original](Handle receiver, const QByteArray& selector, const QVariantList& arguments) -> QVariant {
                if (!arguments.isEmpty() && !selectorExists(kx::ns::selectorFromValue(arguments.first())))
                    return false;
                return original(receiver, selector, arguments);
            }, "c@::");
        }
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
