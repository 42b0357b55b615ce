/*
 * Lays out a group page from its Kind and connects the add button and the list. The constructor
 * makes the frame first, because the frame's body becomes the box that holds the list, and then
 * builds the control rows, whose handlers store the pointers the other methods use. Displaying a
 * document hands its entitlements to the list, and the button only starts a new entry there.
 */
#include "app/pages/capabilities/accessGroupsPage.h"

#include "app/pages/base/pageRows.h"
#include "app/pages/rows/NSArrayStringListForAqua.h"

#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"

#include "shared/document/kestrixDocument.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/PushButton.h"

#include <QIcon>
#include <QPixmap>

namespace {

constexpr int kDesignWidth = 800;
constexpr int kDesignHeight = 151;

} // namespace

void accessGroupsPage::showAddImage(kx::ui::PushButton& button)
{
    kx::ns::Object* image = AppKit::NSImage_withName(QStringLiteral("NSAddTemplate"));
    // Without a system image the button is left as it was, caption included; the caption is
    // cleared only once there is an image to take its place.
    if (!image)
        return;
    // AppKit draws a template image from its opacity alone and colours it to suit the
    // surroundings.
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
    // The list's row below names its parent by this same text, so the two strings have to change
    // together.
    mappGroups->setName(QStringLiteral("appGroups"));

    using P = accessGroupsPage;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    const pageRows::Rows<P> rows = {
        // In the header row at the right end.
        {.control = {.name = "groupAddButton", .left = 745, .top = 22, .width = 25, .height = 20, .lockLeft = false,
                     .lockRight = true,
                     .make = make<kx::ui::PushButton>(),
                     .handlers = [](P& p, Control& c) {
                         // The pointer is stored first because the Open and Action handlers reach
                         // the button through the page when they run.
                         p.mgroupAddButton = &as<kx::ui::PushButton>(c);
                         p.mgroupAddButton->Open.attach([&p](Control&) { showAddImage(*p.mgroupAddButton); });
                         p.mgroupAddButton->Action.attach([&p](Control&) { p.groupAddButton_Action(); });
                         p.madeFrame()->addHeaderControl(p.mgroupAddButton, pageFrame::HeaderLook::Faded);
                     }},
         .help = "Add a Group Container ID to this application"},
        // Page coordinates, inside the box.
        {.control = {.name = "accessGroupList", .parent = "appGroups", .left = 30, .top = 56, .width = 740, .height = 85,
                     .lockRight = true, .lockBottom = true,
                     .make = make<NSArrayStringListForAqua>(),
                     .handlers = [key = kind.key, displayName = kind.displayName](P& p, Control& c) {
                         p.maccessGroupList = &as<NSArrayStringListForAqua>(c);
                         p.maccessGroupList->setAllowAutoHideScrollbars(true);
                         p.maccessGroupList->setTransparent(true);
                         // Made here because the list exists only from this point on.
                         // accessGroupListHandlers() dereferences this pointer, so it may be
                         // called only after the rows have been built.
                         p.m_handlers = std::make_unique<stringListHandlers>(p, *p.maccessGroupList, key, displayName);
                     }}},
    };
    pageRows::build(*this, "accessGroupsPage", rows);
}

void accessGroupsPage::groupAddButton_Action()
{
    maccessGroupList->addnewEntry(newEntryText(), true);
}

void accessGroupsPage::Event_displayData(const std::shared_ptr<kestrixDocument>& document)
{
    if (!document)
        throw kx::NilObjectException(QStringLiteral("accessGroupsPage.displayData: no document"));
    // The list edits the document's own entitlements object, so it must be given the new one on
    // each display; otherwise it would go on writing to the previous document.
    maccessGroupList->setDictionary(document->entitlements());
    controlsHolder::Event_displayData(document);
}

void accessGroupsPage::Event_collapsedChanged(bool collapsed)
{
    // The base class goes first, so that the box's visibility set below is the last word.
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    mappGroups->visible(true);
}
