// Which help page the window's help button opens, by window mode, page and,
// on the Bundle Contents page, the visible tab.
#pragma once

#include <QString>

#include <cstdint>

namespace helpPages {

struct choice {
    enum kind { nothing, page, home } what = nothing;
    QString path;
};

choice forWindow(std::int64_t mode, std::int64_t page, int contentsTab);

} // namespace helpPages
