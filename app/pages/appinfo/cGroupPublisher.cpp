/*
 * Lays out four label-and-field pairs from one constant table and binds each field to an
 * Info.plist key, so that typing writes the document through the page's control table. The row
 * number ties the parts together: it picks the table entry, the label, the field and the
 * user-defaults key alike. The options button adds two commands on top. One copies the four field
 * texts to the user defaults and then notifies the bus; the other asks first, then puts the stored
 * texts back into the fields and runs each field's bound write by name.
 */
#include "app/pages/appinfo/cGroupPublisher.h"

#include "app/pages/base/dynamicTextTooltip.h"
#include "app/pages/base/generalFrames.h"
#include "app/pages/base/pageRows.h"

#include "app/controls/small/TWActionButton.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/PopupMenuHelpers.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/NotificationBus.h"

#include "platform/core/MessageDialog.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/kernel/GuardedReference.h"
#include "platform/ui/windows/Window.h"

using pageBinding::Blank;
using pageBinding::Rule;
using pageBinding::Target;

const QString cGroupPublisher::kDefaultsUpdated = QStringLiteral("com.tarnwell.kestrix4RG3.publisherDefaultsUpdated");

namespace {

// tLabel numbers start here, so tLabel(6) is the label in slot 0 and tLabel(9) the one in slot 3.
constexpr int kPublisherFirstLabel = 6;

// A system symbol by name; nil when the system has none of that name.
kx::ns::Object* symbol(const QString& name, const QString& description)
{
    return kx::ns::objectFromValue(kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSImage")),
                                                       "imageWithSystemSymbolName:accessibilityDescription:",
                                                       {name, description}));
}

} // namespace

// The table is built at the first call and lives until the program ends, so the reference and the
// character pointers in it can be kept. The order matters beyond the loops: the named accessors in
// the header take fixed slots, publisherURL() slot 1 for instance, so a moved row would answer
// under the wrong name.
const std::array<cGroupPublisher::Row, 4>& cGroupPublisher::rows()
{
    // The Info.plist keys are the ones a new document is seeded with and
    // the token replacer reads for $(publisher), so the page shows and edits
    // the same values.
    static const std::array<Row, 4> table{{
        {"publisherName", "Name", "TWKXPublisherName", "Your name or company name", "defaultPublisherInformation.name"},
        {"publisherURL", "Main Website", "TWKXPublisherURL", "The home page of your main website",
         "defaultPublisherInformation.url"},
        {"publisherSupportSite", "Support Site", "TWKXPublisherSupportURL", "The main support section of your site",
         "defaultPublisherInformation.supportSite"},
        {"publisherSupportemail", "Support e-mail", "TWKXPublisherSupportEmail",
         "An e-mail address that customers can use to contact support", "defaultPublisherInformation.supportEmail"},
    }};
    return table;
}

cGroupPublisher::cGroupPublisher()
{
    layOut();
}

void cGroupPublisher::layOut()
{
    // The frame comes first because it makes the body box, and the box needs its name before the
    // table is built: the labels and fields below give their parent as publisher.
    pageFrame& made = makeFrame(generalFrames::design(QStringLiteral("cGroupPublisher")));
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    mDisclosureTriangle1 = made.triangle();
    mpublisher = made.body();
    mpublisher->setName(QStringLiteral("publisher"));

    using P = cGroupPublisher;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Controls lie in the page's coordinates, inside the box: a label and
    // its field per row of rows().
    pageRows::Rows<P> table;
    for (int row = 0; row < 4; ++row) {
        const Row& r = rows()[std::size_t(row)];
        const int top = 58 + row * 25;
        table.push_back(pageRows::caption<P>({.name = "tLabel", .index = kPublisherFirstLabel + row, .parent = "publisher",
                                              .left = 30, .top = top + 2, .width = 110, .height = 20},
                                             r.label, &P::mtLabel, std::size_t(row)));
        // Each field writes under its own tag; a blank field removes its
        // key only when the document holds it. The help tag shows the text
        // as the document's tokens fill it in, after every change and every
        // fill.
        table.push_back(
            pageRows::control({.name = r.field, .parent = "publisher", .left = 148, .top = top, .width = 390, .height = 22,
                               .lockRight = true,
                               .handlers = [row](P& p, Control&) {
                                   textFieldWithTag& field = *p.mfields[std::size_t(row)];
                                   const Row& shape = rows()[std::size_t(row)];
                                   field.tag = QString::fromLatin1(shape.infoKey);
                                   field.setHint(QString::fromUtf8(shape.hint));
                                   field.setAllowSpellChecking(false);
                               }},
                              &P::mfields, std::size_t(row))
                .bound({.target = Target::infoPlist(QString::fromLatin1(r.infoKey)),
                        .rule = Rule::text(Blank::RemovesWhenPresent),
                        .handler = QString::fromLatin1(r.field) + QStringLiteral("_TextChange"),
                        .shown = [this, row] {
                            // Outside a document window there is no token replacer to ask.
                            if (!scriptEditor())
                                return;
                            // Looked up by row on each call and not captured as a pointer, because
                            // the slot is still null while this table is being put together.
                            textFieldWithTag* field = mfields[std::size_t(row)];
                            if (const std::shared_ptr<kestrixDocument> document = this->document())
                                field->setHelpTag(dynamicTextTooltip::forText(field->text(), *document));
                        }}));
    }
    table.push_back({.control = {.name = "optionsMenu", .left = 508, .top = 20, .width = 50, .height = 20,
                                 .lockLeft = false, .lockRight = true,
                                 .make = make<TWActionButton>(),
                                 .handlers = [](P& p, Control& c) {
                                     p.moptionsMenu = &as<TWActionButton>(c);
                                     // The empty row takes index 0, which puts the two commands at
                                     // 1 and 2, the numbers that optionsMenu_buildMenu() and
                                     // optionsMenu_action() use. A row inserted ahead of them has
                                     // to be matched in both.
                                     p.moptionsMenu->AddRow(QString());
                                     p.moptionsMenu->AddRow(QStringLiteral("Set as defaults"));
                                     p.moptionsMenu->AddRow(QStringLiteral("Revert to defaults"));
                                     p.moptionsMenu->buildMenu.attach([&p](TWActionButton&) { p.optionsMenu_buildMenu(); });
                                     p.moptionsMenu->action.attach(
                                         [&p](TWActionButton&, const QString&, const kx::Variant&) { p.optionsMenu_action(); });
                                     p.madeFrame()->addHeaderControl(p.moptionsMenu, pageFrame::HeaderLook::Faded);
                                 }}});
    pageRows::build(*this, "cGroupPublisher", table);
}

kx::ui::Label* cGroupPublisher::tLabel(int index) const
{
    const int at = index - kPublisherFirstLabel;
    return at >= 0 && at < int(mtLabel.size()) ? mtLabel[std::size_t(at)] : nullptr;
}

textFieldWithTag* cGroupPublisher::field(int row) const
{
    return row >= 0 && row < int(mfields.size()) ? mfields[std::size_t(row)] : nullptr;
}

void cGroupPublisher::Event_pageOpen()
{
    identifier = generalFrames::design(QStringLiteral("cGroupPublisher")).identifier;
}

void cGroupPublisher::optionsMenu_buildMenu()
{
    // The first choice of symbol may be unknown to the running system; the plain gear then takes
    // its place, so the row still gets a picture where that one exists.
    kx::ns::Object* setImage = symbol(QStringLiteral("gear.badge.checkmark"), QStringLiteral("Set as default"));
    if (!setImage)
        setImage = symbol(QStringLiteral("gear"), QStringLiteral("Set as Default"));
    Tarnkit::rowNSImage(*moptionsMenu, 1, kx::ns::handleOf(setImage));
    Tarnkit::rowNSImage(*moptionsMenu, 2,
                        kx::ns::handleOf(symbol(QStringLiteral("arrow.counterclockwise"), QStringLiteral("Revert"))));
}

void cGroupPublisher::optionsMenu_action()
{
    // Row 0 and a missing selection fall to the default and do nothing.
    switch (moptionsMenu->selectedRowIndex()) {
    case 1:
        setAsDefaults();
        break;
    case 2:
        revertToDefaults();
        break;
    default:
        break;
    }
}

void cGroupPublisher::setAsDefaults()
{
    // Stores what the fields show, blank texts included, and not what the document holds. The
    // message goes out after the loop, so a listener that reads the defaults finds all four new
    // texts.
    kx::ns::UserDefaults& defaults = kx::ns::UserDefaults::standard();
    for (int row = 0; row < 4; ++row)
        (void)defaults.setString(mfields[std::size_t(row)]->text(), QString::fromLatin1(rows()[std::size_t(row)].defaultsKey));
    twNotificationCenter::send(kDefaultsUpdated, {}, kx::ui::toVariant(*moptionsMenu));
}

void cGroupPublisher::revertToDefaults()
{
    kx::ns::UserDefaults& defaults = kx::ns::UserDefaults::standard();
    QStringList lines;
    for (int row = 0; row < 4; ++row) {
        // Each line pairs a label with its stored default, "Name: " and the stored name for row 0,
        // so the user sees what would replace the fields before agreeing.
        lines << mtLabel[std::size_t(row)]->text() + QStringLiteral(": ")
                     + defaults.stringForKey(QString::fromLatin1(rows()[std::size_t(row)].defaultsKey));
    }
    kx::MessageDialog dialog;
    dialog.message = QStringLiteral("Are you sure you wish to reset the publisher information to the defaults?");
    dialog.explanation = lines.join(u'\n');
    dialog.actionButton = {QStringLiteral("Reset"), true};
    dialog.cancelButton.visible = true;
    kx::ui::Window* window = moptionsMenu->trueWindow();
    // Cancel leaves here before a field or the document has been touched. A button that is in no
    // window gives the dialog a null parent.
    if (kx::ui::Interaction::current()->showMessageDialog(dialog, window ? window->widget() : nullptr)
        == kx::MessageDialog::Button::Cancel) {
        return;
    }

    // The defaults are read again: the sheet waited, and the preferences
    // window may have changed them meanwhile. A field set to the text it
    // already shows raises no change, so each field's write runs here once
    // after its text is set, whether or not the text changed.
    for (int row = 0; row < 4; ++row) {
        const Row& r = rows()[std::size_t(row)];
        const QString text = defaults.stringForKey(QString::fromLatin1(r.defaultsKey));
        // The earlier value is put back instead of false, so a caller that was already updating
        // stays so. That has to happen before the write below, since the control table skips
        // writes while its host reports an update.
        const bool wasUpdating = updating;
        updating = true;
        mfields[std::size_t(row)]->setText(text);
        updating = wasUpdating;
        // The name must be spelled as in layOut(), publisherName_TextChange for row 0, because an
        // unknown name gives an empty function and the document would keep its old value. With a
        // blank default the write removes the key when the document has it and otherwise leaves
        // the document alone.
        if (const std::function<void()> write = handler(QString::fromLatin1(r.field) + QStringLiteral("_TextChange")))
            write();
    }
}
