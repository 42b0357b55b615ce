/*
 * Puts the shared title row on a page: sizes the page, stores its identifier and hands it a new
 * label.
 */
#include "app/pages/base/sectionTitle.h"

#include "app/pages/base/controlsHolder.h"

#include "platform/ui/controls/Label.h"

namespace sectionTitle {

kx::ui::Label* add(controlsHolder& page, const QString& identifier, const QString& title)
{
    page.setFrame(0, 0, 578, 64);
    page.identifier = identifier;
    auto* label = page.addControl(std::make_unique<kx::ui::Label>());
    label->setName(QStringLiteral("sectionTitle"));
    // Ends at 20 + 24 = 44; the page's height of 64 leaves 20 below.
    label->setFrame(72, 20, 486, 24);
    label->setLocks(true, true, true, false);
    label->setFontName(QStringLiteral("System"));
    label->setFontSize(15);
    label->setBold(true);
    label->setText(title);
    return label;
}

} // namespace sectionTitle
