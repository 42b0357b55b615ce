/*
 * Builds a page with a single picker and carries one string between that picker and the document's
 * Info.plist dictionary. The constructor makes the frame and attaches the picker's change signal
 * to the storing handler, while the display event reads the same key back into the picker. Storing
 * is skipped while the page is updating; otherwise both directions throw if there is no document.
 */
#include "app/pages/capabilities/cGroupCapabilitiesNotifications.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/pageRows.h"
#include "app/pages/rows/notificationTypeSelector.h"

#include "app/controls/wrappers/TWGroupBox.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/RuntimeException.h"

namespace {

const QString kStyleKey = QStringLiteral("NSUserNotificationAlertStyle");

} // namespace

cGroupCapabilitiesNotifications::cGroupCapabilitiesNotifications()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("Default Notification Style"),
                                 .icon = [] { return generalFrames::coreTypesImage(QStringLiteral("Notifications")); },
                                 .identifier = QStringLiteral("notificationOptions"), .width = 578, .height = 162});
    mgeneral = made.body();
    // The picker's row names its parent as "general", so the body gets that name before the rows
    // are built.
    mgeneral->setName(QStringLiteral("general"));

    using P = cGroupCapabilitiesNotifications;
    using kx::ui::table::as;
    // Page coordinates, inside the box; the left edge is the layout's.
    const pageRows::Rows<P> rows = {
        {.control = {.name = "typeSelector", .parent = "general", .left = 96, .top = 46, .width = 386, .height = 116,
                     .make = kx::ui::table::make<notificationTypeSelector>(),
                     .handlers = [](P& p, kx::ui::Control& c) {
                         // The pointer is set only here; the other methods use it without a null
                         // check.
                         p.mtypeSelector = &as<notificationTypeSelector>(c);
                         p.mtypeSelector->setTransparent(true);
                         p.mtypeSelector->valueChanged.attach([&p](notificationTypeSelector&) { p.typeSelector_valueChanged(); });
                     }}},
    };
    pageRows::build(*this, "cGroupCapabilitiesNotifications", rows);
}

void cGroupCapabilitiesNotifications::Event_pageOpen()
{
    identifier = QStringLiteral("notificationOptions");
}

void cGroupCapabilitiesNotifications::typeSelector_valueChanged()
{
    // A change raised during an update returns before the document lookup, so it neither stores
    // nor throws.
    if (updating)
        return;
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner)
        throw kx::NilObjectException(QStringLiteral("cGroupCapabilitiesNotifications: no document"));
    // The hooked Info.plist dictionary marks the document.
    owner->infoPlist()->value(kStyleKey, Foundation::NSString(mtypeSelector->stringValue()).get());
}

void cGroupCapabilitiesNotifications::Event_displayData(const std::shared_ptr<kestrixDocument>& document)
{
    if (!document)
        throw kx::NilObjectException(QStringLiteral("cGroupCapabilitiesNotifications.displayData: no document"));
    // Setting the text raises nothing: the fill writes nothing back.
    mtypeSelector->setStringValue(document->infoPlist()->value(kStyleKey).toString());
    controlsHolder::Event_displayData(document);
}

void cGroupCapabilitiesNotifications::Event_updateLayout()
{
    // The box's own left edge is added because positions are page coordinates. With the box at 0
    // and 578 wide, a picker 386 wide lands at 96, the row's starting value. An odd difference
    // loses its half pixel, and a box narrower than the picker gives a negative offset.
    const int left = mgeneral->left() + int((double(mgeneral->width()) - mtypeSelector->width()) / 2.0);
    mtypeSelector->setLeft(left);
    controlsHolder::Event_updateLayout();
}

void cGroupCapabilitiesNotifications::Event_collapsedChanged(bool collapsed)
{
    // The base runs first, so the body ends up visible for either value of collapsed.
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    mgeneral->visible(true);
}
