// The system's appearance for the tools' window tests, as the user's global
// defaults set it: the theme and the program's own theme colours follow.
#pragma once

#include "app/core/appkit/macOSThemeColors.h"

#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/Theme.h"

namespace kxtest {

inline void setDarkAppearance(bool dark)
{
    auto globals = kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"));
    if (dark)
        globals->setObject(kx::ns::String::make(QStringLiteral("Dark")), QStringLiteral("AppleInterfaceStyle"));
    else
        globals->removeObjectForKey(QStringLiteral("AppleInterfaceStyle"));
    kx::ui::Theme::instance().refresh();
    macOSThemeColors::needsUpdating = true;
}

} // namespace kxtest
