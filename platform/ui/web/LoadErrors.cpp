/*
 * Translates a failure in two steps: a Chromium network error number becomes one of the LoadError
 * numbers, and that number then selects a fixed English text. Both steps are plain switches
 * without state, so the order of calls matters only in that the second takes the first's result.
 */
#include "platform/ui/web/LoadErrors.h"

namespace kx::ui::web {

// Several causes may share one number: -7 and -118 both give -1001. A number not listed, 0
// included, gives -1.
int platformLoadError(int chromiumError)
{
    switch (chromiumError) {
    case -3:    // ERR_ABORTED: stopped, or replaced by another load
        return kCancelled;
    case -6:    // ERR_FILE_NOT_FOUND
        return kFileDoesNotExist;
    case -7:    // ERR_TIMED_OUT
    case -118:  // ERR_CONNECTION_TIMED_OUT
        return kTimedOut;
    case -105:  // ERR_NAME_NOT_RESOLVED
    case -137:  // ERR_NAME_RESOLUTION_FAILED
        return kCannotFindHost;
    case -102:  // ERR_CONNECTION_REFUSED
    case -104:  // ERR_CONNECTION_FAILED
    case -109:  // ERR_ADDRESS_UNREACHABLE
        return kCannotConnectToHost;
    case -106:  // ERR_INTERNET_DISCONNECTED
        return kNotConnectedToInternet;
    default:
        return kUnknownError;
    }
}

} // namespace kx::ui::web

namespace kx::ui::web {

// Expects a translated number: a raw Chromium -7 matches no case and gives the empty string, as -1
// does.
QString platformLoadErrorText(int platformError)
{
    switch (platformError) {
    case kCancelled:
        return QStringLiteral("cancelled");
    case kTimedOut:
        return QStringLiteral("The request timed out.");
    case kCannotFindHost:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case kCannotConnectToHost:
        return QStringLiteral("Could not connect to the server.");
    case kNotConnectedToInternet:
        return QStringLiteral("The Internet connection appears to be offline.");
    case kFileDoesNotExist:
        return QStringLiteral("The requested URL was not found on this server.");
    default:
        return {};
    }
}

} // namespace kx::ui::web
