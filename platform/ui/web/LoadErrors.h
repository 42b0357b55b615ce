// Load failures as the platform's web view numbers them. Chromium reports
// its own network error numbers; callers compare the platform's (a load
// replaced by another, a missing file, an unknown host …), so each failure is
// translated once here.
#pragma once

#include <QString>

namespace kx::ui::web {

// The platform's numbers that callers compare.
enum LoadError : int {
    kUnknownError = -1,
    kCancelled = -999,
    kTimedOut = -1001,
    kCannotFindHost = -1003,
    kCannotConnectToHost = -1004,
    kNotConnectedToInternet = -1009,
    kFileDoesNotExist = -1100,
};

// The platform's number for a Chromium network error number; kUnknownError
// for every failure callers do not tell apart.
int platformLoadError(int chromiumError);

} // namespace kx::ui::web

namespace kx::ui::web {

// The platform's own text for the numbers above (empty for kUnknownError,
// whose text is the engine's).
QString platformLoadErrorText(int platformError);

} // namespace kx::ui::web
