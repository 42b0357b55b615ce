/*
 * Builds a settings page whose three texts and one checkbox edit keys of the document's
 * Info.plist. The constructor lays the page out from a single table of rows, which makes the
 * controls and says how their values are filled from the document. The two single-line fields and
 * the checkbox are written back by the rules bound to their rows, while the long text is filled by
 * its row's own step and written by its own change handler. The checkbox also decides whether the
 * three texts can be edited, and each text's tooltip is worked out again from what the text holds.
 */
#include "app/pages/appinfo/cGroupMacUpdater.h"

#include "app/pages/base/dynamicTextTooltip.h"
#include "app/pages/base/generalFrames.h"
#include "app/pages/base/pageRows.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/WindowRegistry.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/Log.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"

using pageBinding::Blank;
using pageBinding::Rule;
using pageBinding::Target;

// The long description's key serves both the row step that fills the area and the handler that
// writes it, so the two can't drift apart. The other two fields spell their keys out in the row
// table instead.
const QString cGroupMacUpdater::kLongDescriptionKey = QStringLiteral("AppInfo.LongDescription");
const QString cGroupMacUpdater::kSensitiveKey = QStringLiteral("SensitiveCompanyInternalApp");
const QString cGroupMacUpdater::kHelpPage = QStringLiteral("interface/macupdaterInfo.html");

namespace {

constexpr int kUpdaterFirstLabel = 6;
// NSFocusRingTypeExterior.
constexpr int kUpdaterFocusRing = 2;

} // namespace

cGroupMacUpdater::cGroupMacUpdater()
{
    layOut();
}

void cGroupMacUpdater::layOut()
{
    // The frame comes first: the rows name its body, "sectiongroup", as their parent, and the help
    // button's row asks for the frame again through madeFrame(). The name has to be set before the
    // rows are built.
    pageFrame& made = makeFrame(generalFrames::design(QStringLiteral("cGroupMacUpdater")));
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    mDisclosureTriangle1 = made.triangle();
    msectiongroup = made.body();
    msectiongroup->setName(QStringLiteral("sectiongroup"));

    using P = cGroupMacUpdater;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Controls lie in the page's coordinates, inside the box; the focus
    // moves in the order they are made.
    // The two fields write under their tags; a blank one removes its key
    // only when the document holds it.
    const auto textBinding = [this](const char* name, const char* key, textFieldWithTag* P::*member) {
        // The closure keeps a pointer to the member, not to the control, because the control is
        // made only when the rows are built. The member is looked up each time the closure runs.
        return Binding{.target = Target::infoPlist(QString::fromLatin1(key)), .rule = Rule::text(Blank::RemovesWhenPresent),
                       .handler = QString::fromLatin1(name) + QStringLiteral("_TextChange"),
                       .shown = [this, member] { showTooltip(*(this->*member), (this->*member)->text()); }};
    };
    const pageRows::Rows<P> rows = {
        pageRows::caption({.name = "tLabel", .index = kUpdaterFirstLabel + 0, .parent = "sectiongroup", .left = 28,
                           .top = 60, .width = 114, .height = 20},
                          "Short Description", &P::mtLabel, 0),
        pageRows::caption({.name = "tLabel", .index = kUpdaterFirstLabel + 1, .parent = "sectiongroup", .left = 28,
                           .top = 86, .width = 114, .height = 20},
                          "Home Page", &P::mtLabel, 1),
        pageRows::caption({.name = "tLabel", .index = kUpdaterFirstLabel + 2, .parent = "sectiongroup", .left = 28,
                           .top = 112, .width = 114, .height = 20},
                          "Long Description", &P::mtLabel, 2),
        pageRows::field({.name = "shortDescription", .parent = "sectiongroup", .left = 148, .top = 58, .width = 390,
                         .height = 22, .lockRight = true,
                         .handlers = [](P& p, Control&) {
                             // The same key is passed again to textBinding below, and that copy is
                             // the one the write target is made from. Change both together.
                             p.mshortDescription->tag = QStringLiteral("AppInfo.ShortDescription");
                             p.mshortDescription->setAllowSpellChecking(false);
                         }},
                        &P::mshortDescription, "A short 80 Character description of the application")
            .bound(textBinding("shortDescription", "AppInfo.ShortDescription", &P::mshortDescription)),
        pageRows::field({.name = "homepageAddress", .parent = "sectiongroup", .left = 148, .top = 84, .width = 390,
                         .height = 22, .lockRight = true,
                         .handlers = [](P& p, Control&) {
                             p.mhomepageAddress->tag = QStringLiteral("AppInfo.HomepageAddress");
                             p.mhomepageAddress->setAllowSpellChecking(false);
                         }},
                        &P::mhomepageAddress, "The home page of your main website")
            .bound(textBinding("homepageAddress", "AppInfo.HomepageAddress", &P::mhomepageAddress)),
        // The text area is no bound row: filled at its place among the
        // rows, and written by its own handler.
        {.control = {.name = "longDescription", .parent = "sectiongroup", .left = 148, .top = 110, .width = 390, .height = 100,
                     .lockRight = true,
                     .make = make<kx::ui::TextArea>(),
                     .handlers = [](P& p, Control& c) {
                         // The member is set before anything else here because the lines below and
                         // both event methods reach the area through it. The attached closures
                         // hold the page by reference, so the page must outlive the control.
                         p.mlongDescription = &as<kx::ui::TextArea>(c);
                         p.mlongDescription->setHasBorder(true);
                         p.mlongDescription->setScrollbarVertical(true);
                         p.mlongDescription->setStyled(true);
                         p.mlongDescription->setAllowTabs(false);
                         p.mlongDescription->setAllowSpellChecking(true);
                         p.mlongDescription->TextChange.attach([&p](Control&) { p.longDescription_TextChange(); });
                         p.mlongDescription->Open.attach([&p](Control&) { p.longDescription_Open(); });
                     }},
         .step = [this](kestrixDocument& document) {
             QString text;
             // The key may hold something that can't be read as text. The mismatch is caught here
             // so that it doesn't stop the filling of the page, and the text stays empty.
             try {
                 text = Target::infoPlist(kLongDescriptionKey).read(document).toString();
             } catch (const kx::TypeMismatchException& error) {
                 // Shown empty until edited; the stored value stays as it is.
                 logUnreadableValue(error);
             }
             // Should this raise TextChange, the handler's check of updating keeps the fill from
             // being written back. Without it, the empty text left by an unreadable value would
             // remove the stored key.
             mlongDescription->setText(text);
             showTooltip(*mlongDescription, mlongDescription->text());
         }},
        // Ticked stores true; cleared removes the key (false is never stored).
        // The three texts follow the box, also while the page is filled.
        pageRows::checkBox({.name = "sensitiveApps", .parent = "sectiongroup", .left = 148, .top = 218, .width = 390,
                            .height = 20, .lockRight = true},
                           &P::msensitiveApps, "Hide from public (sensitive or internal applications)")
            .bound({.target = Target::infoPlist(kSensitiveKey), .rule = Rule::entitlement(),
                    .handler = QStringLiteral("sensitiveApps_Action"), .shown = [this] { enableTexts(); }}),
        {.control = {.name = "helpButton", .left = 538, .top = 12, .width = 20, .height = 30, .lockLeft = false, .lockRight = true,
                     .make = make<kx::ui::PushButton>(),
                     .handlers = [](P& p, Control& c) {
                         p.mhelpButton = &as<kx::ui::PushButton>(c);
                         p.mhelpButton->setButtonStyle(kx::ui::PushButton::Style::Help);
                         p.mhelpButton->Action.attach([&p](Control&) { p.helpButton_Action(); });
                         p.madeFrame()->addHeaderControl(p.mhelpButton, pageFrame::HeaderLook::Faded);
                     }}},
    };
    // The table is a local, but its closures capture only the page pointer and a member pointer by
    // value, so they stay usable after this method returns.
    pageRows::build(*this, "cGroupMacUpdater", rows);
}

void cGroupMacUpdater::enableTexts()
{
    // The sense is inverted: a ticked box gives false here and greys out all three texts. Only
    // editing is blocked; their contents and their stored keys are left as they are. All four
    // controls must exist before this runs.
    const bool enabled = !msensitiveApps->value();
    mlongDescription->setEnabled(enabled);
    mshortDescription->setEnabled(enabled);
    mhomepageAddress->setEnabled(enabled);
}

void cGroupMacUpdater::showTooltip(kx::ui::Control& control, const QString& text)
{
    // Outside a document window there is no token replacer to ask.
    if (!scriptEditor())
        return;
    // With no document the control keeps whatever tooltip it had.
    if (const std::shared_ptr<kestrixDocument> document = this->document())
        control.setHelpTag(dynamicTextTooltip::forText(text, *document));
}

kx::ui::Label* cGroupMacUpdater::tLabel(int index) const
{
    // Label indexes on this page start at 6 while the array starts at 0: tLabel(7) gives slot 1,
    // "Home Page", and tLabel(5) gives -1 and so null.
    const int at = index - kUpdaterFirstLabel;
    return at >= 0 && at < int(mtLabel.size()) ? mtLabel[std::size_t(at)] : nullptr;
}

void cGroupMacUpdater::longDescription_TextChange()
{
    // Done before the updating check, so the tooltip follows the text even when the change comes
    // from filling the page.
    showTooltip(*mlongDescription, mlongDescription->text());
    if (updating)
        return;
    const std::shared_ptr<kestrixDocument> document = this->document();
    // An edit that has no document to go to raises an exception and isn't dropped silently.
    if (!document)
        throw kx::NilObjectException(QStringLiteral("the page's window holds no document"));
    const Target target = Target::infoPlist(kLongDescriptionKey);
    // The area reads back with line feeds between its lines, so the text is
    // stored with LF line ends whatever was typed or pasted.
    const QString text = mlongDescription->text();
    // Trimming only decides whether the text counts as blank; what is stored keeps its outer
    // spaces. "  Hi " is written whole, while "   " counts as blank. A blank text writes an empty
    // value only when the key is present, so blanking an area whose key was never stored leaves
    // the document untouched.
    if (!text.trimmed().isEmpty())
        target.write(*document, text);
    else if (target.present(*document))
        target.write(*document, {});
}

void cGroupMacUpdater::longDescription_Open()
{
    // The message goes to the native object behind the area, so it needs a valid handle; that is
    // why it is sent from the Open event and not from the row's setup.
    kx::ns::sendMessage(mlongDescription->handle(), "setFocusRingType:", {kUpdaterFocusRing});
}

void cGroupMacUpdater::helpButton_Action()
{
    showMacUpdateInfo();
}

void cGroupMacUpdater::showMacUpdateInfo()
{
    WindowRegistry::showHelpPage(QStringLiteral("cGroupMacUpdater.showMacUpdateInfo"), kHelpPage);
}

void cGroupMacUpdater::Event_pageOpen()
{
    // Looks up the same design that layOut built the frame from, so the design name must match in
    // both places.
    identifier = generalFrames::design(QStringLiteral("cGroupMacUpdater")).identifier;
}
