/*
 * Builds the page around one tab panel filling it inside fixed margins, and passes each tab change
 * on to listeners as tabChanged.
 */
#include "app/pages/bundlemods/cGroupBundleMods2.h"

#include "platform/ui/controls/TabPanel.h"

cGroupBundleMods2::cGroupBundleMods2()
{
    setFrame(0, 0, 578, 600);
    identifier = QStringLiteral("bundleContents");
    // The captions stand in the order of the Tab enum, whose numbers are their positions.
    mthePanel = addControl(std::make_unique<kx::ui::TabPanel>(
        QStringList{QStringLiteral("Icons"), QStringLiteral("Add Files"), QStringLiteral("Modify Files"),
                    QStringLiteral("Build Help"), QStringLiteral("Translations")}));
    mthePanel->setName(QStringLiteral("thePanel"));
    mthePanel->setFrame(20, 12, 538, 576);
    mthePanel->setLocks(true, true, true, true);
    mthePanel->setValue(0);
    mthePanel->Change.attach([this](kx::ui::Control&) { thePanel_Change(); });
}

void cGroupBundleMods2::thePanel_Change()
{
    tabChanged.raise(*this, mthePanel->value());
}
