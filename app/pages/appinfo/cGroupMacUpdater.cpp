#include "app/pages/appinfo/cGroupMacUpdater.h"

#include "app/pages/base/dynamicTextTooltip.h"
#include "app/pages/base/generalFrames.h"
#include "app/pages/base/placedControl.h"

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
using pageLayout::placed;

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
    bindControls();
}

void cGroupMacUpdater::layOut()
{
    pageFrame& made = makeFrame(generalFrames::design(QStringLiteral("cGroupMacUpdater")));
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    mDisclosureTriangle1 = made.triangle();
    msectiongroup = made.body();
    msectiongroup->setName(QStringLiteral("sectiongroup"));
    kx::ui::Control& box = *msectiongroup;

    // Controls lie in the page's coordinates, inside the box; the focus
    // moves in the order they are made.
    const char* labels[] = {"Short Description", "Home Page", "Long Description"};
    const int labelTops[] = {60, 86, 112};
    for (int index = 0; index < 3; ++index) {
        auto* label = placed<kx::ui::Label>(box, "tLabel", 28, labelTops[index], 114, 20, kUpdaterFirstLabel + index);
        label->setTextAlign(kx::ui::TextAlign::Right);
        label->setText(QString::fromLatin1(labels[index]));
        mtLabel[std::size_t(index)] = label;
    }

    mshortDescription = placed<textFieldWithTag>(box, "shortDescription", 148, 58, 390, 22);
    mshortDescription->tag = QStringLiteral("AppInfo.ShortDescription");
    mshortDescription->setHint(QStringLiteral("A short 80 Character description of the application"));
    mhomepageAddress = placed<textFieldWithTag>(box, "homepageAddress", 148, 84, 390, 22);
    mhomepageAddress->tag = QStringLiteral("AppInfo.HomepageAddress");
    mhomepageAddress->setHint(QStringLiteral("The home page of your main website"));
    for (textFieldWithTag* field : {mshortDescription, mhomepageAddress}) {
        field->setLocks(true, true, true, false);
        field->setAllowSpellChecking(false);
    }

    mlongDescription = placed<kx::ui::TextArea>(box, "longDescription", 148, 110, 390, 100);
    mlongDescription->setLocks(true, true, true, false);
    mlongDescription->setHasBorder(true);
    mlongDescription->setScrollbarVertical(true);
    mlongDescription->setStyled(true);
    mlongDescription->setAllowTabs(false);
    mlongDescription->setAllowSpellChecking(true);
    mlongDescription->TextChange.attach([this](kx::ui::Control&) { longDescription_TextChange(); });
    mlongDescription->Open.attach([this](kx::ui::Control&) { longDescription_Open(); });

    msensitiveApps = placed<kx::ui::CheckBox>(box, "sensitiveApps", 148, 218, 390, 20);
    msensitiveApps->setLocks(true, true, true, false);
    msensitiveApps->setCaption(QStringLiteral("Hide from public (sensitive or internal applications)"));

    mhelpButton = placed<kx::ui::PushButton>(*this, "helpButton", 538, 12, 20, 30);
    mhelpButton->setLocks(false, true, true, false);
    mhelpButton->setButtonStyle(kx::ui::PushButton::Style::Help);
    mhelpButton->Action.attach([this](kx::ui::Control&) { helpButton_Action(); });
    made.addHeaderControl(mhelpButton, pageFrame::HeaderLook::Faded);
}

void cGroupMacUpdater::bindControls()
{
    // The two fields write under their tags; a blank one removes its key
    // only when the document holds it.
    for (textFieldWithTag* field : {mshortDescription, mhomepageAddress}) {
        bind(field, {.target = Target::infoPlist(field->tag), .rule = Rule::text(Blank::RemovesWhenPresent),
                     .handler = field->name() + QStringLiteral("_TextChange"),
                     .shown = [this, field] { showTooltip(*field, field->text()); }});
    }

    // The text area is no row of the table: filled here, between the fields
    // and the box, and written by its own handler.
    fillStep([this](kestrixDocument& document) {
        QString text;
        try {
            text = Target::infoPlist(kLongDescriptionKey).read(document).toString();
        } catch (const kx::TypeMismatchException& error) {
            // Shown empty until edited; the stored value stays as it is.
            logUnreadableValue(error);
        }
        mlongDescription->setText(text);
        showTooltip(*mlongDescription, mlongDescription->text());
    });

    // Ticked stores true; cleared removes the key (false is never stored).
    // The three texts follow the box, also while the page is filled.
    bind(msensitiveApps, {.target = Target::infoPlist(kSensitiveKey), .rule = Rule::entitlement(),
                          .handler = QStringLiteral("sensitiveApps_Action"), .shown = [this] { enableTexts(); }});
}

void cGroupMacUpdater::enableTexts()
{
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
    if (const std::shared_ptr<kestrixDocument> document = this->document())
        control.setHelpTag(dynamicTextTooltip::forText(text, *document));
}

kx::ui::Label* cGroupMacUpdater::tLabel(int index) const
{
    const int at = index - kUpdaterFirstLabel;
    return at >= 0 && at < int(mtLabel.size()) ? mtLabel[std::size_t(at)] : nullptr;
}

void cGroupMacUpdater::longDescription_TextChange()
{
    showTooltip(*mlongDescription, mlongDescription->text());
    if (updating)
        return;
    const std::shared_ptr<kestrixDocument> document = this->document();
    if (!document)
        throw kx::NilObjectException(QStringLiteral("the page's window holds no document"));
    const Target target = Target::infoPlist(kLongDescriptionKey);
    // The area reads back with line feeds between its lines, so the text is
    // stored with LF line ends whatever was typed or pasted.
    const QString text = mlongDescription->text();
    if (!text.trimmed().isEmpty())
        target.write(*document, text);
    else if (target.present(*document))
        target.write(*document, {});
}

void cGroupMacUpdater::longDescription_Open()
{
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
    identifier = generalFrames::design(QStringLiteral("cGroupMacUpdater")).identifier;
}
