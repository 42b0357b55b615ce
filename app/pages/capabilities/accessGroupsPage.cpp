#include "app/pages/capabilities/accessGroupsPage.h"

#include "app/pages/base/placedControl.h"
#include "app/pages/rows/NSArrayStringListForAqua.h"

#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"

#include "shared/document/kestrixDocument.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/PushButton.h"

#include <QIcon>
#include <QPixmap>

using pageLayout::placed;

namespace {

constexpr int kDesignWidth = 800;
constexpr int kDesignHeight = 151;

} // namespace

void accessGroupsPage::showAddImage(kx::ui::PushButton& button)
{
    kx::ns::Object* image = AppKit::NSImage_withName(QStringLiteral("NSAddTemplate"));
    if (!image)
        return;
    kx::ns::sendMessage(image, "setTemplate:", {true});
    button.setCaption(QString());
    button.setImage(QIcon(QPixmap::fromImage(
        kx::ui::appkit::imageOfValue(kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(image))))));
}

accessGroupsPage::accessGroupsPage(const Kind& kind)
{
    pageFrame& made = makeFrame({.title = kind.title, .icon = kind.icon, .identifier = kind.identifier,
                                 .width = kDesignWidth, .height = kDesignHeight});
    // The frame's body box is the layout's captionless group box (20, 46,
    // 760 by 105, locked to all four edges).
    mappGroups = made.body();
    mappGroups->setName(QStringLiteral("appGroups"));

    // In the header row at the right end.
    mgroupAddButton = placed<kx::ui::PushButton>(*this, "groupAddButton", 745, 22, 25, 20);
    mgroupAddButton->setLocks(false, true, true, false);
    mgroupAddButton->setHelpTag(QStringLiteral("Add a Group Container ID to this application"));
    mgroupAddButton->Open.attach([this](kx::ui::Control&) { showAddImage(*mgroupAddButton); });
    mgroupAddButton->Action.attach([this](kx::ui::Control&) { groupAddButton_Action(); });
    made.addHeaderControl(mgroupAddButton, pageFrame::HeaderLook::Faded);

    // Page coordinates, inside the box.
    maccessGroupList = placed<NSArrayStringListForAqua>(*mappGroups, "accessGroupList", 30, 56, 740, 85);
    maccessGroupList->setLocks(true, true, true, true);
    maccessGroupList->setAllowAutoHideScrollbars(true);
    maccessGroupList->setTransparent(true);
    m_handlers = std::make_unique<stringListHandlers>(*this, *maccessGroupList, kind.key, kind.displayName);
}

void accessGroupsPage::groupAddButton_Action()
{
    maccessGroupList->addnewEntry(newEntryText(), true);
}

void accessGroupsPage::Event_displayData(const std::shared_ptr<kestrixDocument>& document)
{
    if (!document)
        throw kx::NilObjectException(QStringLiteral("accessGroupsPage.displayData: no document"));
    maccessGroupList->setDictionary(document->entitlements());
    controlsHolder::Event_displayData(document);
}

void accessGroupsPage::Event_collapsedChanged(bool collapsed)
{
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    mappGroups->visible(true);
}
