// Which messages and classes the emulated system has. The program chooses
// between a newer message and its older fallback by asking respondsToSelector:
// (or looking a class up by name); here one table of first system versions
// answers both against the emulated macOS version, so every fallback can be
// exercised by changing KX_MACOS_VERSION. Selectors and classes the table
// does not list answer from the method table and the class registry as usual.
#pragma once

#include "platform/foundation/Class.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kx::ui::appkit {

struct SystemRelease {
    int major = 0;
    int minor = 0;
    friend auto operator<=>(const SystemRelease&, const SystemRelease&) = default;
};

// The first release that has the selector (or the class); none for what the
// table does not list.
std::optional<SystemRelease> firstReleaseOfSelector(const QByteArray& selector);
std::optional<SystemRelease> firstReleaseOfClass(const QString& name);

// The emulated system's release.
SystemRelease emulatedRelease();

// Whether the emulated system has it: false for selectors the system never
// has here (window tabbing), true for what the table does not list.
bool selectorExists(const QByteArray& selector);
bool classExists(const QString& name);

// The class of that name as the emulated system finds it: nil for a class it
// does not have yet or that is not registered.
const kx::ns::Class* NSClassFromString(const QString& name);

// Puts the table in front of NSObject's respondsToSelector: and
// instancesRespondToSelector: (once; later calls do nothing).
void installAvailability();

} // namespace kx::ui::appkit
