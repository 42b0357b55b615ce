#include "app/submission/manual/manuallyAddArchive.h"

#include "shared/kit/DateFormatting.h"

#include "platform/core/DateTime.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"

#include <QLocale>

manuallyAddArchive::manuallyAddArchive()
    : kx::ui::Window(Type::Sheet)
{
    setTitle(QStringLiteral("Submit an Archive"));
    setWidth(480);
    setHeight(140);
    mfileName = addControl(std::make_unique<kx::ui::Label>());
    mfileName->setName(QStringLiteral("fileName"));
    mfileName->setFrame(20, 20, 440, 20);
    mfileName->setBold(true);
    mfileDetails = addControl(std::make_unique<kx::ui::Label>());
    mfileDetails->setName(QStringLiteral("fileDetails"));
    mfileDetails->setFrame(20, 46, 440, 20);
    mcancel = addControl(std::make_unique<kx::ui::PushButton>());
    mcancel->setName(QStringLiteral("cancelButton"));
    mcancel->setCaption(QStringLiteral("Cancel"));
    mcancel->setFrame(380, 100, 80, 20);
    mcancel->setCancel(true);
    mcancel->Action.attach([this](kx::ui::Control&) { Close(); });
}

std::shared_ptr<manuallyAddArchive> manuallyAddArchive::make()
{
    return std::make_shared<manuallyAddArchive>();
}

void manuallyAddArchive::showForFile(const kx::FileItem& file, kx::ui::Window& window)
{
    mfile = file;
    mfileName->setText(file.displayName());
    QString details = QLocale::system().formattedDataSize(file.length());
    if (const auto modified = file.modificationDate())
        details += QStringLiteral(", ") + Tarnkit::abbreviatedDateAndTime(*modified);
    mfileDetails->setText(details);
    ShowModalWithin(window);
}
