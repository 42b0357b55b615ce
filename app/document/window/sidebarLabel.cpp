/*
 * Gives a sidebar section label its index and its fixed bold, small, one-line look.
 */
#include "app/document/window/sidebarLabel.h"

sidebarLabel::sidebarLabel(int index)
{
    setName(QStringLiteral("sidebarLabel"));
    setIndex(index);
    setBold(true);
    setFontSize(11);
    setMultiline(false);
    setTextAlign(kx::ui::TextAlign::Default);
    setSelectable(false);
}
