// The title row that settings pages share: a bold 15-point title at 72, 20 in
// a page 578 points wide. A page whose controls are not built yet shows only
// this row, as high as a collapsed page (44) plus a margin below.
#pragma once

#include <QString>

class controlsHolder;

namespace kx::ui {
class Label;
}

namespace sectionTitle {

// Sizes the page, sets its identifier (the key of its collapsed state; empty:
// never recorded) and adds the title label "sectionTitle".
kx::ui::Label* add(controlsHolder& page, const QString& identifier, const QString& title);

} // namespace sectionTitle
