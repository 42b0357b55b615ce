/*
 * Ties the window's page list to the page panel: the tag on a chosen row gives a page number, the
 * builder builds that page, and the panel is faded in when animation is on. listOpened has to tag
 * the rows before pageChosen can turn one into a page. Both share the updating flag, which keeps a
 * selection made by code from building a page again. When the panel changes, edited notes are
 * saved, the notes are loaded on their first showing, and the list or field shown is fitted under
 * the toolbar band.
 */
#include "app/document/window/documentPageStack.h"

#include "app/document/pagebuild/documentPageBuilder.h"
#include "app/document/window/pageListIcons.h"
#include "app/document/window/documentControls.h"
#include "app/document/window/documentNotes.h"

#include "app/controls/lists/TWSourceList.h"
#include "app/controls/lists/TWSourceListAttributes.h"
#include "app/controls/views/TWStackView.h"
#include "platform/ui/controls/TextArea.h"
#include "app/controls/chrome/TWPartialToolbar.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/PopupMenuHelpers.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"

#include "platform/core/CallLater.h"
#include "platform/foundation/NativeObject.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/windows/Window.h"

namespace {

// The page numbers of the rows, in row order.
constexpr std::int64_t kRowPages[] = {0, 9, 1, 3, 4, 7, 5, 8};
// An index into kRowPages, not a page number: row 6 carries page 5.
constexpr int kResultsRow = 6;

} // namespace

// The document comes as a function that is called at each use, so a document replaced later is
// seen without telling this class. The builder receives the stack while it is still being
// constructed; whatever its constructor touches must be initialised by then, in the order the
// class declares its members.
documentPageStack::documentPageStack(documentControls& controls, documentSource document, documentNotes& notes,
                                     kx::ui::Window& frame)
    : m_controls(controls), m_document(std::move(document)), m_notes(notes), m_frame(frame),
      m_builder(std::make_unique<documentPageBuilder>(*this))
{
}

// Defined here because deleting the builder through its unique_ptr needs the complete type, which
// this file includes.
documentPageStack::~documentPageStack() = default;

TWStackView& documentPageStack::mainArea()
{
    return m_controls.mainArea();
}

kx::ui::PagePanel& documentPageStack::PagePanel1()
{
    return m_controls.PagePanel1();
}

kx::ui::Control& documentPageStack::partialToolbar()
{
    return m_controls.partialToolbar();
}

kx::ui::ListBox& documentPageStack::pageSelector()
{
    return m_controls.pageSelector();
}

std::shared_ptr<kestrixDocument> documentPageStack::document() const
{
    return m_document();
}

// The document is fetched once, so all the tests look at the same one. No document, no property
// list and no bundle identifier all give false.
bool documentPageStack::showCoreOptions() const
{
    const std::shared_ptr<kestrixDocument> document = m_document();
    return document && document->infoPlist() && document->infoPlist()->hasKey(QStringLiteral("CFBundleIdentifier"));
}

// Destroys the builder held until now. The new one must not be null, since buildWhenOpen and
// pageChosen call it without a check.
void documentPageStack::setBuilder(std::unique_ptr<documentPageBuilder> builder)
{
    m_builder = std::move(builder);
}

void documentPageStack::buildWhenOpen(std::int64_t page)
{
    // Before the window opens only the page is noted: its opening builds the
    // page once, with the document and the application it has by then (a
    // new window is given both before it opens, and each built the page).
    if (!m_frame.isOpen() && !m_frame.isClosed()) {
        setMcurrentPage(page);
        return;
    }
    // Reached by an open window and also by one that has already closed; only a window still
    // waiting to open returns above.
    m_builder->buildPage(page);
}

void documentPageStack::listOpened(TWSourceList& list)
{
    for (int row = 0; row < 8; ++row)
        list.setRowTag(row, kx::Variant(qint64(kRowPages[row])));
    // The results row shows the progress control inside the list, if the list has attributes for
    // that row.
    if (auto attributes = list.rowAttributes(kResultsRow))
        attributes->setControl(&m_controls.rowProgress());
    // A document bound before the list opened built its page already: its
    // row is selected now that the rows carry their page numbers.
    if (m_document()) {
        // Selecting a row by code could report a choice, and pageChosen would build the page a
        // second time; the flag makes it return at once. The earlier value is put back rather than
        // false, so an update already under way stays marked. With current page 9 the loop selects
        // row 1; a page that is not in the table leaves the selection alone.
        const bool was = updating();
        setUpdating(true);
        for (int row = 0; row < 8; ++row)
            if (kRowPages[row] == mcurrentPage())
                list.setListIndex(row);
        setUpdating(was);
    }
}

void documentPageStack::updateListIcons(TWSourceList& list)
{
    const bool fullColour = Tarnkit::fullColorIconsUsersChoice();
    const bool bigSur = Tarnkit::operatingSystemisAtLeastBigSur;
    const std::vector<pageListIcons::rowIcon> icons = pageListIcons::forStyle(fullColour, bigSur);
    for (const pageListIcons::rowIcon& icon : icons)
        list.NSImage(icon.row, icon.image);
    kx::ns::Object* face = pageListIcons::pullDownFace(fullColour, bigSur);
    Tarnkit::rowNSImage(m_controls.tbWrapButton(), 0, kx::ns::handleOf(face));
    // Only the single-colour icons on Big Sur and later take the list's own tint. One Refresh
    // after the loop serves all the rows.
    if (!fullColour && bigSur) {
        for (int row = 0; row < 8; ++row)
            if (auto attributes = list.rowAttributes(row))
                attributes->iconColor = TWSourceListAttributes::listColor;
        list.Refresh();
    }
}

bool documentPageStack::paintRowText(kx::ui::Graphics& g, int row)
{
    TWSourceList& list = m_controls.pageSelector();
    // Tested before the selection, so a selected row in an inactive or disabled list also gets the
    // disabled colour.
    if (!list.active() || !list.enabled())
        g.setDrawingColor(Tarnkit::radoSystemColor("disabledControlTextColor"));
    else if (list.selected(row))
        g.setDrawingColor(macOSThemeColors::listSelectedTextColor);
    else
        g.setDrawingColor(Tarnkit::radoSystemColor("textColor"));
    return false;
}

void documentPageStack::pageChosen(TWSourceList& list)
{
    if (updating())
        return;
    const int row = list.listIndex();
    if (row < 0)
        return;
    m_builder->buildPage(list.rowTag(row).toInt64());
    if (!Tarnkit::animationUse())
        return;
    // Read after buildPage, so the value is that of the page now showing. The settings stack fades
    // its rows one by one through its own animation, the job list appears without any, and the
    // other panels fade as a whole.
    switch (m_controls.PagePanel1().value()) {
    case documentPageBuilder::settingsStack:
        m_controls.mainArea().animateAllRowsIn(TWStackView::fade);
        break;
    case documentPageBuilder::jobList:
        break;
    default:
        fadeIn();
        break;
    }
}

void documentPageStack::fadeIn()
{
    Tarnkit::alphaValue(m_controls.PagePanel1(), 0.0);
    // A second choice made before the first fade has begun drops the earlier call, so just one
    // animation starts.
    kx::cancelCallLater(m_fadeCall);
    std::weak_ptr<kx::ui::Window> alive = m_frame.guard();
    m_fadeCall = kx::callLater(15, [this, alive] {
        m_fadeCall = 0;
        if (!alive.expired())
            Tarnkit::alphaValueAnimates(m_controls.PagePanel1(), 1.0);
    });
}

// ---- the page panel ----

void documentPageStack::panelChanged()
{
    // Status 2 means edited and not yet written. A save that fails leaves it at 2, so the next
    // panel change tries again.
    if (m_notes.status() == 2)
        m_notes.save(m_controls.notesField(), m_document());
    // Can be called at each showing because load acts only at status 0. Load sets status 1 as its
    // last step, so changes reported while it fills the field do not count as edits.
    if (m_controls.PagePanel1().value() == documentPageBuilder::notesField)
        m_notes.load(m_controls.notesField(), m_document());
    placeBelowToolbarBand();
}

void documentPageStack::placeBelowToolbarBand()
{
    // The band gets its height when the toolbar is configured; a page shown
    // before that (a restored window's) is placed again then.
    const int panel = m_controls.PagePanel1().value();
    if (panel == documentPageBuilder::jobList) {
        // The list starts one point up, under the band's lower edge, and loses the same amount in
        // height, so its bottom stays on the panel's. With a band of 40 and a panel 600 high, it
        // starts 39 down and is 561 high.
        const int top = m_controls.partialToolbar().height() - 1;
        m_controls.myProgressList().setTop(m_controls.PagePanel1().top() + top);
        m_controls.myProgressList().setHeight(m_controls.PagePanel1().height() - top);
    } else if (panel == documentPageBuilder::notesField) {
        // The notes start one point below the band instead: with the same numbers 41 down and 559
        // high.
        const int top = m_controls.partialToolbar().height() + 1;
        m_controls.notesField().setTop(m_controls.PagePanel1().top() + top);
        m_controls.notesField().setHeight(m_controls.PagePanel1().height() - top);
    }
}
