#include "app/pages/rows/helpFolderRow.h"

#include "app/pages/helpbook/kxdAppleHelpManifest.h"

#include "app/document/preflight/halvaneLight.h"
#include "app/document/runs/documentRunHost.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCleaning.h"
#include "shared/kit/AppKit.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/windows/Window.h"

#include <QFileInfo>
#include <QSet>

namespace {

template <typename T>
T* placeOn(kx::ui::Control& parent, const char* name, int left, int top, int width, int height)
{
    auto* control = parent.addControl(std::make_unique<T>());
    control->setName(QString::fromLatin1(name));
    control->setFrame(left, top, width, height);
    return control;
}

} // namespace

helpFolderRow::helpFolderRow()
{
    setFrame(0, 0, 518, 44);
    mfolderIcon = placeOn<kx::ui::ImageWell>(*this, "folderIcon", 10, 6, 32, 32);
    mfolderName = placeOn<kx::ui::Label>(*this, "folderName", 50, 4, 280, 18);
    mfolderName->setLocks(true, true, true, false);
    mfolderPath = placeOn<kx::ui::Label>(*this, "folderPath", 50, 22, 280, 16);
    mfolderPath->setLocks(true, true, true, false);
    mfolderPath->setFontSize(11);
    mlanguageCode = placeOn<kx::ui::ComboBox>(*this, "languageCode", 340, 11, 120, 22);
    mlanguageCode->setLocks(false, true, true, false);
    mlanguageCode->setHint(QStringLiteral("en"));
    mlanguageCode->Change.attach([this](kx::ui::Control&) { languageCode_Change(); });
    mlanguageCode->TextChange.attach([this](kx::ui::Control&) { languageCode_Change(); });
    mdeleteButton = placeOn<kx::ui::PushButton>(*this, "deleteButton", 470, 11, 38, 22);
    mdeleteButton->setLocks(false, true, true, false);
    mdeleteButton->setCaption(QStringLiteral("−"));
    mdeleteButton->setHelpTag(QStringLiteral("Remove this folder from the Help Book"));
    mdeleteButton->Action.attach([this](kx::ui::Control&) { confirmDelete(); });
}

helpFolderRow::~helpFolderRow() = default;

void helpFolderRow::item(const std::shared_ptr<kxdAppleHelpManifestFolder>& folder)
{
    mitem = folder;
    updating = true;
    const QString path = folder ? folder->path() : QString();
    const QFileInfo info(path);
    mfolderName->setText(info.fileName());
    mfolderPath->setText(info.path());
    identifier = path;
    if (kx::ns::Object* image = path.isEmpty() ? nullptr : AppKit::NSImage_withFolderItem(kx::FileItem(path)))
        Tarnkit::NSImage(*mfolderIcon, kx::ns::handleOf(image));
    mlanguageCode->setText(folder ? folder->languageCode() : QString());
    updating = false;
}

void helpFolderRow::updateComboBox()
{
    auto* window = dynamic_cast<documentRunHost*>(trueWindow());
    if (!window)
        return;
    halvaneLight& inventory = window->halvaneLight1();
    if (inventory.isRunning() || !inventory.database())
        return;
    std::unique_ptr<kx::SQLiteRowSet> rows =
        inventory.database()->select(QStringLiteral("SELECT name FROM files WHERE name LIKE '%.LPROJ' ORDER BY name"));
    QStringList codes;
    QSet<QString> seen;
    while (rows && !rows->atEnd()) {
        const QString code = kxdCleaning::languageCodeClean(rows->column(QStringLiteral("name")).toString());
        if (!code.isEmpty() && !seen.contains(code.toLower())) {
            seen.insert(code.toLower());
            codes << code;
        }
        rows->moveNext();
    }
    const bool was = updating;
    updating = true;
    const QString kept = mlanguageCode->text();
    mlanguageCode->DeleteAllRows();
    for (const QString& code : codes)
        mlanguageCode->AddRow(code);
    mlanguageCode->setText(kept);
    updating = was;
}

void helpFolderRow::languageCode_Change()
{
    if (updating || !mitem)
        return;
    const QString code = mlanguageCode->text();
    if (code == mitem->languageCode())
        return;
    mitem->setLanguageCode(code);
    if (const std::shared_ptr<kxdAppleHelpManifest> manifest = mitem->parent())
        manifest->setChanged(true);
    if (const std::shared_ptr<kestrixDocument> document = owningDocument())
        document->markAsDirty(0);
}

std::shared_ptr<kestrixDocument> helpFolderRow::owningDocument() const
{
    auto* window = dynamic_cast<ShellDocumentWindow*>(trueWindow());
    return window ? window->document() : nullptr;
}

void helpFolderRow::confirmDelete()
{
    setHighlighted(true);
    auto popover = std::make_shared<TWConfirmDeletePopover>();
    mconfirmPopover = popover;
    popover->animates(Tarnkit::animationUse());
    popover->autoClose(1);
    popover->message(QStringLiteral("You sure you wish to remove the folder \"") + mfolderName->text() +
                     QStringLiteral("\" from the Help Book?"));
    popover->explaination(TWConfirmDeletePopover::kCaptionCannotBeUndone());
    popover->tag = kx::Variant::fromGuardedObject(guard());
    const std::weak_ptr<kx::ui::Control> alive = guard();
    popover->action = [this, alive](TWConfirmDeletePopover& source, kx::ui::PushButton& button) {
        if (!alive.expired())
            deleteConfirmed(source, button);
    };
    popover->showForControl(*mdeleteButton, 3);
}

void helpFolderRow::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    if (&button == popover.deleteButton() && mitem) {
        if (const std::shared_ptr<kxdAppleHelpManifest> manifest = mitem->parent()) {
            manifest->remove(*mitem);
            manifest->setChanged(true);
        }
        if (const std::shared_ptr<kestrixDocument> document = owningDocument())
            document->markAsDirty(0);
        if (TWStackView* view = stackView())
            view->remove(this, false);
    }
    setHighlighted(false);
}
