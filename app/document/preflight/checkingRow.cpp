#include "app/document/preflight/checkingRow.h"

#include "app/core/appkit/iconWell.h"

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"

checkingRow::checkingRow()
{
    setFrame(0, 0, 578, 44);
    setLocks(true, true, false, false);

    mIcon = addControl(std::make_unique<iconWell>());
    mIcon->setName(QStringLiteral("icon"));
    mIcon->setFrame(10, 6, 32, 32);
    mIcon->setLocks(true, true, false, false);

    mName = addControl(std::make_unique<kx::ui::Label>());
    mName->setName(QStringLiteral("name"));
    mName->setFrame(50, 4, 470, 20);
    mName->setLocks(true, true, true, false);
    mName->setFontName(QStringLiteral("System"));

    mDetail = addControl(std::make_unique<kx::ui::Label>());
    mDetail->setName(QStringLiteral("detail"));
    mDetail->setFrame(50, 22, 470, 18);
    mDetail->setLocks(true, true, true, false);
    mDetail->setFontName(QStringLiteral("SmallSystem"));

    mWheel = addControl(std::make_unique<kx::ui::ProgressWheel>());
    mWheel->setName(QStringLiteral("wheel"));
    mWheel->setFrame(526, 14, 16, 16);
    mWheel->setLocks(false, true, true, false);
    mWheel->setVisible(false);

    mHelp = addControl(std::make_unique<kx::ui::PushButton>());
    mHelp->setName(QStringLiteral("help"));
    mHelp->setFrame(548, 11, 22, 22);
    mHelp->setLocks(false, true, true, false);
    mHelp->setCaption(QStringLiteral("?"));
    mHelp->setVisible(false);
}

checkingRow::~checkingRow() = default;

void checkingRow::configure(const QString& rowIdentifier, const QString& title, kx::ns::Object* picture,
                            const QString& helpIdentifier, const QString& detailText)
{
    identifier = rowIdentifier;
    mName->setText(title);
    mIcon->setNSImage(picture);
    helpIdentiier = helpIdentifier;
    mDetail->setText(detailText);
}

void checkingRow::setChecking(bool checking)
{
    mWheel->setVisible(checking);
}
