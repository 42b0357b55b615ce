// The sidebar's page list: its rows' page numbers and the Results row's
// wheel, the rows' icons in the two icon styles (with the pull-down's face,
// set in the same refresh), the caption colour, the page change with its
// animation, and what the page panel does when its visible panel changes.
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/document/pagebuild/documentPageBuilder.h"
#include "app/document/window/pageListIcons.h"

#include "app/controls/lists/TWSourceListAttributes.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/PopupMenuHelpers.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"

#include "platform/core/CallLater.h"
#include "platform/foundation/NativeObject.h"
#include "platform/ui/art/Graphics.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/TextArea.h"

namespace {

// The page numbers of the rows, in row order.
constexpr std::int64_t kRowPages[] = {0, 9, 1, 3, 4, 7, 5, 8};
constexpr int kResultsRow = 6;

} // namespace

void scriptEditorV4RG2::pageSelector_Open(TWSourceList& list)
{
    for (int row = 0; row < 8; ++row)
        list.setRowTag(row, kx::Variant(qint64(kRowPages[row])));
    if (auto attributes = list.rowAttributes(kResultsRow))
        attributes->setControl(&rowProgress());
    // A document bound before the list opened built its page already: its
    // row is selected now that the rows carry their page numbers.
    if (mdocument) {
        const bool was = updating();
        setUpdating(true);
        for (int row = 0; row < 8; ++row)
            if (kRowPages[row] == mcurrentPage())
                list.setListIndex(row);
        setUpdating(was);
    }
}

void scriptEditorV4RG2::pageSelector_updateIcons(TWSourceList& list)
{
    const bool fullColour = Tarnkit::fullColorIconsUsersChoice();
    const bool bigSur = Tarnkit::operatingSystemisAtLeastBigSur;
    const std::vector<pageListIcons::rowIcon> icons = pageListIcons::forStyle(fullColour, bigSur);
    for (const pageListIcons::rowIcon& icon : icons)
        list.NSImage(icon.row, icon.image);
    kx::ns::Object* face = pageListIcons::pullDownFace(fullColour, bigSur);
    Tarnkit::rowNSImage(tbWrapButton(), 0, kx::ns::handleOf(face));
    if (!fullColour && bigSur) {
        for (int row = 0; row < 8; ++row)
            if (auto attributes = list.rowAttributes(row))
                attributes->iconColor = TWSourceListAttributes::listColor;
        list.Refresh();
    }
}

bool scriptEditorV4RG2::pageSelector_cellTextPaint(kx::ui::Graphics& g, int row, int column, int x, int y)
{
    Q_UNUSED(column)
    Q_UNUSED(x)
    Q_UNUSED(y)
    TWSourceList& list = pageSelector();
    if (!list.active() || !list.enabled())
        g.setDrawingColor(Tarnkit::radoSystemColor("disabledControlTextColor"));
    else if (list.selected(row))
        g.setDrawingColor(macOSThemeColors::listSelectedTextColor);
    else
        g.setDrawingColor(Tarnkit::radoSystemColor("textColor"));
    return false;
}

void scriptEditorV4RG2::pageSelector_Change(TWSourceList& list)
{
    if (updating())
        return;
    const int row = list.listIndex();
    if (row < 0)
        return;
    buildPage(std::int64_t(list.rowTag(row).toInt64()));
    if (!Tarnkit::animationUse())
        return;
    switch (PagePanel1().value()) {
    case documentPageBuilder::settingsStack:
        mainArea().animateAllRowsIn(TWStackView::fade);
        break;
    case documentPageBuilder::jobList:
        break;
    default:
        pagePanelFadeIn();
        break;
    }
}

void scriptEditorV4RG2::pagePanelFadeIn()
{
    Tarnkit::alphaValue(PagePanel1(), 0.0);
    kx::cancelCallLater(m_fadeCall);
    std::weak_ptr<kx::ui::Window> alive = guard();
    m_fadeCall = kx::callLater(15, [this, alive] {
        m_fadeCall = 0;
        if (!alive.expired())
            fadeInPagePanel();
    });
}

void scriptEditorV4RG2::PagePanel1_Change(kx::ui::Control&)
{
    if (m_notes.status() == 2)
        documentNotesSave();
    const int panel = PagePanel1().value();
    if (panel == documentPageBuilder::jobList) {
        const int top = partialToolbar().height() - 1;
        myProgressList().setTop(PagePanel1().top() + top);
        myProgressList().setHeight(PagePanel1().height() - top);
    } else if (panel == documentPageBuilder::notesField) {
        m_notes.load(notesField(), mdocument);
        const int top = partialToolbar().height() + 1;
        notesField().setTop(PagePanel1().top() + top);
        notesField().setHeight(PagePanel1().height() - top);
    }
}
