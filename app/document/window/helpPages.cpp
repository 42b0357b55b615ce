/*
 * Maps the window's state to a help page with plain switches, keeping no state of its own.
 */
#include "app/document/window/helpPages.h"

namespace helpPages {

choice forWindow(std::int64_t mode, std::int64_t page, int contentsTab)
{
    const auto at = [](const char* path) { return choice{choice::page, QString::fromLatin1(path)}; };
    if (mode == 0)
        return at("interface/paneSplashScreen.html");
    // Any mode but 0 and 1 gives the default choice: `nothing` with an empty path.
    if (mode != 1)
        return {};
    // Page 2 or 6, having no case, gives `home` with an empty path, while page 3 with an unlisted
    // tab, such as 5, gives `nothing`.
    switch (page) {
    case 0: return at("interface/paneGeneral.html");
    case 1: return at("interface/paneCapabilities.html");
    case 3:
        switch (contentsTab) {
        case 0: return at("interface/paneContentIcons.html");
        case 1: return at("interface/paneContentsAddFiles.html");
        case 2: return at("interface/paneContentsModifyFiles.html");
        case 3: return at("interface/paneContentsBuildHelp.html");
        case 4: return at("interface/paneContentsTranslations.html");
        default: return {};
        }
    case 4: return at("interface/panePacking.html");
    case 7: return at("interface/paneScripting.html");
    case 5: return at("interface/paneResults.html");
    case 8: return at("interface/paneNotes.html");
    case 9: return at("guides/provisioningProfiles.html");
    default: return {choice::home, QString()};
    }
}

} // namespace helpPages
