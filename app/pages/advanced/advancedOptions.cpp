#include "app/pages/advanced/advancedOptions.h"

#include "platform/ui/controls/TabPanel.h"

advancedOptions::advancedOptions()
    : kx::ui::Window(Type::Sheet)
{
    setTitle(QStringLiteral("Advanced Options"));
    setWidth(600);
    setHeight(460);
    mTabPanel1 = addControl(std::make_unique<kx::ui::TabPanel>(
        QStringList{QStringLiteral("General"), QStringLiteral("Code Signing"), QStringLiteral("Associations")}));
    mTabPanel1->setName(QStringLiteral("TabPanel1"));
    mTabPanel1->setFrame(20, 12, 560, 428);
    mTabPanel1->setLocks(true, true, true, true);
    mTabPanel1->setValue(0);
}

void advancedOptions::setDocument(const std::shared_ptr<kestrixDocument>& document)
{
    mdocument = document;
}
