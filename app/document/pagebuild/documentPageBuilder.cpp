/*
 * Makes one sidebar page current in the document window, working through the host interface for
 * the controls and state it touches. buildPage drives it: it empties and refills the settings
 * stack, brings up the right panel page, hands the document to the new pages, then selects the
 * sidebar row and records the page number. Stacked settings pages are made anew on each build,
 * while a full-size page is kept by the host and reused until the other kind is needed. Rows that
 * depend on the channel are listed weakly in the host, and applyChannelToHiddenRows shows or hides
 * them later.
 */
#include "app/document/pagebuild/documentPageBuilder.h"

#include "app/document/pagebuild/documentPageHost.h"
#include "app/document/pagebuild/documentStackPages.h"

#include "app/pages/advanced/scriptingOptions401.h"
#include "app/pages/base/controlsHolder.h"
#include "app/pages/bundlemods/cGroupBundleMods2.h"
#include "app/pages/rows/genericMessage.h"

#include "app/controls/views/TWStackView.h"
#include "app/controls/views/TWStackViewItem.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/services/icons.h"
#include "app/progress/jobs/NotaryToolStatus.h"
#include "app/progress/rows/progressMessage.h"

#include "shared/bridge/FoundationStructures.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/listbox/ListBox.h"

#include <algorithm>

namespace {

// The notary tool's probe found it.
constexpr int kNotaryToolFound = 2;

const QString kNotaryToolCaution =
    QStringLiteral("Big Sur and Xcode 13 will be required for Notarization from Nov, 1st 2023.");

} // namespace

documentPageBuilder::documentPageBuilder(documentPageHost& host)
    : m_host(host)
{
}

documentPageBuilder::~documentPageBuilder() = default;

const std::vector<documentPageBuilder::stackPage>& documentPageBuilder::stackPages(std::int64_t page)
{
    return documentStackPages::forPage(page);
}

std::optional<documentPageBuilder::stackPage> documentPageBuilder::fullSizePageOf(std::int64_t page)
{
    // These cases must agree with panelPageFor: a page added here but not there would be made in
    // the full-size panel while the window shows the settings stack.
    switch (page) {
    case BundleContents:
        return stackPage::of<cGroupBundleMods2>("cGroupBundleMods2");
    case Scripting:
        return stackPage::of<scriptingOptions401>("scriptingOptions401");
    default:
        return std::nullopt;
    }
}

std::vector<documentPageBuilder::stackPage> documentPageBuilder::allPages()
{
    std::vector<stackPage> pages;
    // The page numbers are listed by hand, so a new pageID has to be added here for callers that
    // walk the pages to reach it.
    for (const pageID page : {General, Capabilities, BundleContents, Packing, Results, Scripting, Notes, ProvisionProfiles}) {
        const std::vector<stackPage>& stacked = stackPages(page);
        pages.insert(pages.end(), stacked.begin(), stacked.end());
        if (std::optional<stackPage> fullSize = fullSizePageOf(page))
            pages.push_back(std::move(*fullSize));
    }
    return pages;
}

int documentPageBuilder::panelPageFor(std::int64_t page)
{
    switch (page) {
    case BundleContents:
    case Scripting:
        return fullSizePage;
    case Results:
        return jobList;
    case Notes:
        return notesField;
    // Any other number lands on the settings stack, including one that is no pageID, such as 2.
    default:
        return settingsStack;
    }
}

controlsHolder* documentPageBuilder::makePage(const stackPage& entry)
{
    return entry.make();
}

void documentPageBuilder::buildPage(std::int64_t page)
{
    TWStackView& stack = m_host.mainArea();
    // Must come before the pruning below: the rows deleted here are the ones whose entries in the
    // host's list have gone stale.
    stack.deleteAllItems();
    // The entries are matched by address, so old ones must go before new pages are made; a new
    // page could otherwise reuse an address and be logged under the wrong class.
    m_built.clear();
    pruneHideForAppStore();
    appendNotaryToolCaution();

    // Appended before the settings pages, so the caution stands above them.
    if (page == Packing)
        appendCompatibilityIssue();
    for (const stackPage& entry : stackPages(page)) {
        // An entry without a wanted function is built every time.
        if (entry.wanted && !entry.wanted(m_host))
            continue;
        controlsHolder* made = makePage(entry);
        m_built.emplace_back(made, entry.className);
        stack.append(made, false);
    }
    if (fullSizePageOf(page))
        showFullSizePage(page);

    const int panel = panelPageFor(page);
    // Set just when it differs: going from General to Packing, both on the settings stack, leaves
    // the panel alone.
    if (m_host.PagePanel1().value() != panel)
        m_host.PagePanel1().setValue(panel);
    // Without a document the stacked pages are still made and appended, but are given nothing to
    // display.
    if (m_host.document())
        displayStackPages();
    selectPageRow(page);
    stack.temporarilyDisableAnimation();
    m_built.clear();
    // Recorded last, so while the build runs the host still reports the page that was current
    // before.
    m_host.setMcurrentPage(page);
}

void documentPageBuilder::pruneHideForAppStore()
{
    auto& rows = m_host.hideForAppStore();
    // Goes from the back so that an erase does not shift entries still to be visited. With three
    // entries it visits 2, 1 and 0, and with none the test fails at once, before the unsigned
    // index could matter.
    for (auto at = rows.size(); at-- > 0;) {
        const std::shared_ptr<kx::ui::Control> row = rows[at].lock();
        if (!row || row->isClosed())
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

void documentPageBuilder::appendNotaryToolCaution()
{
    // Every status other than found brings up the row, not just a failed search.
    if (workplace::notaryToolStatus == kNotaryToolFound)
        return;
    m_host.mainArea().append(new genericMessage(kNotaryToolCaution, icons::caution()), false);
}

void documentPageBuilder::appendCompatibilityIssue()
{
    progressMessage* issue = installerCompatibilityIssue();
    if (!issue)
        return;
    m_host.mainArea().append(issue, false);
    issue->updateHeight();
    // Listed whatever the channel is now, so that a later channel change can hide or show the row.
    // The list gets a weak entry and does not keep the row alive.
    m_host.hideForAppStore().push_back(issue->guard());
    const std::shared_ptr<kestrixDocument> document = m_host.document();
    // applyChannelToHiddenRows acts on later changes; this applies the same rule to the channel
    // the document already has.
    if (document && document->channel() == 2)
        issue->setVisible(false);
}

void documentPageBuilder::showFullSizePage(std::int64_t page)
{
    const bool bundleContents = page == BundleContents;
    controlsHolder* held = m_host.staticPanel();
    // A held page of the wanted kind stays as it is: it is neither made again nor given the
    // document again here.
    if (held && (bundleContents ? dynamic_cast<cGroupBundleMods2*>(held) != nullptr
                                : dynamic_cast<scriptingOptions401*>(held) != nullptr))
        return;

    if (held) {
        // The host lets go of the page before it is closed, so staticPanel() never returns the
        // closed page to code that runs during the close.
        m_host.setStaticPanel(nullptr);
        held->Close();
    }
    // Dereferenced without a check, so call this just for pages that have a full-size entry, as
    // buildPage does.
    const stackPage entry = *fullSizePageOf(page);
    controlsHolder* made = makePage(entry);
    m_host.setStaticPanel(made);

    kx::ui::PagePanel& panel = m_host.PagePanel1();
    // The page fills what the band leaves free: a panel 600 high with a band of 40 gives a page
    // 560 high, starting at the band's bottom edge.
    kx::ui::Control& band = m_host.partialToolbar();
    // In the coordinates the panel lies in, as the band's bottom is.
    panel.EmbedWithinPanel(*made, fullSizePage, panel.left(), Tarnkit::bottom(band), panel.width(),
                           panel.height() - band.height());
    display(*made, entry.className);
    if (auto* contents = dynamic_cast<cGroupBundleMods2*>(made)) {
        contents->thePanel()->setValue(static_cast<int>(m_host.lastSelectedContentsPane()));
        // The window keeps the tab the user last chose, for the next page it
        // makes; attached after the page's first tab is set.
        documentPageHost* host = &m_host;
        // Captures the host and not the builder, so the handler does not depend on the builder
        // still being alive.
        contents->tabChanged.attach([host](cGroupBundleMods2&, int tab) { host->setLastSelectedContentsPane(tab); });
    }
    // Locked on all four sides, so the page follows the panel when the window is resized.
    made->setLocks(true, true, true, true);
    made->setVisible(true);
}

void documentPageBuilder::displayStackPages()
{
    TWStackView& stack = m_host.mainArea();
    for (std::int64_t index = 0; index < stack.count; ++index) {
        // The stack can also hold rows that are not settings pages, and these are passed over. A
        // controlsHolder that buildPage did not record in m_built is still displayed, under the
        // general name in the log.
        auto* page = dynamic_cast<controlsHolder*>(stack.item(index));
        if (!page)
            continue;
        const auto built = std::find_if(m_built.begin(), m_built.end(), [page](const auto& made) { return made.first == page; });
        display(*page, built != m_built.end() ? built->second : QStringLiteral("controlsHolder"));
    }
}

void documentPageBuilder::display(controlsHolder& page, const QString& className)
{
    // The error stops at this page, so the pages after it in the stack are still displayed. Other
    // exception types pass through to the caller.
    try {
        page.displayData(m_host.document());
    } catch (const kx::TypeMismatchException& error) {
        // A document written by another version can hold a value of another
        // kind than the page reads; the page keeps what it showed so far and
        // must not stay locked in its displaying state, or none of its
        // controls would write again.
        page.updating = false;
        Tarnkit::log(QStringLiteral("scriptEditorV4RG2.buildPage %1: %2: %3")
                         .arg(className, error.className(), error.message()));
    }
}

void documentPageBuilder::selectPageRow(std::int64_t page)
{
    const bool wasUpdating = m_host.updating();
    // Selecting a row while the flag is set makes the window's change handlers return, so the
    // selection does not set off another page change. The earlier value is restored instead of
    // false, since the caller may already be updating.
    m_host.setUpdating(true);
    kx::ui::ListBox& list = m_host.pageSelector();
    const kx::Variant tag(static_cast<qint64>(page));
    // Rows are found by tag, not position. If no tag matches, the selection is left alone; if
    // several do, the last call decides.
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.rowTag(row) == tag)
            list.setListIndex(row);
    }
    m_host.setUpdating(wasUpdating);
}

void documentPageBuilder::applyChannelToHiddenRows(std::int64_t channel)
{
    // Each stack view holding listed rows is laid out once, however many of
    // its rows are listed; an empty list lays out nothing.
    std::vector<TWStackView*> stacks;
    for (const std::weak_ptr<kx::ui::Control>& entry : m_host.hideForAppStore()) {
        const std::shared_ptr<kx::ui::Control> control = entry.lock();
        // An expired entry gives a null control, the cast of which is null as well, so one test
        // covers dead entries and controls that are no stack rows. The shared pointer keeps a live
        // row in being while it is changed.
        auto* row = dynamic_cast<TWStackViewItem*>(control.get());
        if (!row || row->isClosed())
            continue;
        row->setVisible(channel != 2);
        TWStackView* stack = row->stackView();
        if (stack && std::find(stacks.begin(), stacks.end(), stack) == stacks.end())
            stacks.push_back(stack);
    }
    for (TWStackView* stack : stacks)
        stack->updateLayout(QStringLiteral("scriptEditorV4RG2.channelChanged"), false, true);
}

progressMessage* documentPageBuilder::installerCompatibilityIssue()
{
    if (!Tarnkit::operatingSystemisAtLeastBigSur)
        return nullptr;
    const std::shared_ptr<kestrixDocument> document = m_host.document();
    if (!document)
        return nullptr;
    const std::shared_ptr<Foundation::NSMutableDictionary> merged = document->mergedPlist();
    // A document without merged settings is treated as having an empty minimum version.
    const QString minimum = merged ? merged->value(QStringLiteral("LSMinimumSystemVersion")).toString() : QString();
    // Compares the document's minimum version, not the running system: a minimum of 10.13 needs no
    // caution, while 10.11 goes on to make the row.
    if (Foundation::NSOperatingSystemIsAtLeastVersion(Foundation::NSMakeOperatingSystemVersionFromString(minimum), 10, 12, 0))
        return nullptr;

    QString version = minimum.trimmed();
    // Drops one trailing zero part for the message: "10.11.0" is shown as "10.11", while "10.10"
    // does not end in ".0" and stays whole.
    if (version.endsWith(QLatin1String(".0")))
        version.chop(2);
    auto* issue = new progressMessage({}, {}, nullptr);
    issue->message()->setText(QStringLiteral("Installers made on macOS 11 or newer, do not work on Mac OS X 10.11 or lower."));
    issue->explaination()->setText(
        QStringLiteral("The minimum OS is \"Mac OS X ") + version + QStringLiteral("\". ")
        + QStringLiteral("Consider using a DMG, Zip file, or macOS 10.15 (or lower) to create signed installers. Only applies to Website distribution."));
    issue->icon(icons::caution());
    issue->setHasBackgroundColor(true);
    // A pale yellow at an opacity of 63 of 255.
    issue->setBackgroundColor(kx::Color{254, 252, 120, 255 - 63});
    // The row belongs to no stack yet; the caller has to append it, as appendCompatibilityIssue
    // does.
    return issue;
}
