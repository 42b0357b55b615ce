// The start view's grid: the three lists (recent project documents, running
// applications, managed documents), the rebuild and the search, the column
// gap, the scroll pockets, the selector's segment widths and the view's
// layout pass.
//
// A rebuild matches the search text against a file's full name, typing
// against a tile's caption (the name without its extension): the two differ
// on purpose, as the view always has.
#include "app/submission/start/splashScreen.h"
#include "app/submission/start/splashScreenIconButton.h"

#include "app/controls/lists/NSScroller.h"
#include "app/controls/views/TWGridView.h"
#include "app/controls/wrappers/NSSearchField.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/controls/wrappers/TWSegmentedControl.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/services/FileTypes1.h"

#include "shared/kit/LetterCase.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/system/Workspace.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"

#include <QCollator>
#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double kColumnWidth = 140;
constexpr double kInset = 6;
constexpr double kRowGap = 6;
constexpr double kPackedGap = 6;
constexpr int kSelectorToButton = 12;

bool isProjectDocumentType(const QString& identifier)
{
    const FileTypes1::FileType* document = FileTypes1::kestrixDocument();
    return document && !identifier.isEmpty() && Tarnkit::UTTypeConformsTo(identifier, {document->UTI});
}

// Newest first; equal times keep the list's own order. A vanished file has
// no time and is left out.
std::vector<kx::FileItem> recentDocuments()
{
    struct Entry {
        kx::FileItem file;
        qint64 seconds;
    };
    std::vector<Entry> entries;
    const QVariant listValue = kx::ns::sendMessage(AppKit::NSDocumentControllerSharedDocumentController(), "recentDocumentURLs");
    if (const auto* list = dynamic_cast<const kx::ns::Array*>(kx::ns::objectFromValue(listValue))) {
        for (std::uint64_t i = 0; i < list->count(); ++i) {
            const auto* url = dynamic_cast<const kx::ns::Url*>(list->objectAtIndex(i).get());
            if (!url)
                continue;
            const QString path = url->path();
            const QString last = path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
            if (!isProjectDocumentType(Tarnkit::UTIForExtension(last.section(QLatin1Char('.'), -1))) || !last.contains('.'))
                continue;
            const kx::FileItem file(path);
            const auto modified = file.modificationDate();
            if (!modified)
                continue;
            entries.push_back({file, qint64(modified->totalSeconds())});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.seconds > b.seconds; });
    std::vector<kx::FileItem> files;
    for (const Entry& entry : entries)
        files.push_back(entry.file);
    return files;
}

std::vector<kx::FileItem> runningApplications()
{
    std::vector<kx::FileItem> files;
    for (const kx::system::workspace::RunningApplication& app : kx::system::workspace::runningApplications()) {
        if (app.activationPolicy != 0 || app.bundlePath.isEmpty())
            continue;
        // Byte-wise: the system's own and one vendor's helpers stay out, other spellings do not.
        if (app.bundleIdentifier.contains(QLatin1String(".apple.")) || app.bundleIdentifier.contains(QLatin1String(".adobe.")))
            continue;
        files.push_back(kx::FileItem(app.bundlePath));
    }
    return files;
}

std::vector<kx::FileItem> managedDocuments()
{
    std::vector<kx::FileItem> files;
    const auto& folderOf = DocumentShellServices::instance().dataDocumentsFolder;
    if (!folderOf)
        return files;
    // One listing of the folder (asking child by child lists it again each time).
    for (const kx::FileItem& child : folderOf().children()) {
        if (!child.isNull() && isProjectDocumentType(Tarnkit::UTI(child)))
            files.push_back(child);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    // Each name and its collation key are worked out once, not at every
    // comparison. The C locale's keys are the bare UTF-8 bytes, not folded
    // as its comparison is: there the names themselves are compared.
    struct Keyed {
        QString name;
        std::optional<QCollatorSortKey> key;
        kx::FileItem file;
    };
    const bool keyed = collator.locale().language() != QLocale::C;
    std::vector<Keyed> entries;
    entries.reserve(files.size());
    for (kx::FileItem& file : files) {
        QString name = file.name();
        std::optional<QCollatorSortKey> key;
        if (keyed)
            key.emplace(collator.sortKey(name));
        entries.push_back({std::move(name), std::move(key), std::move(file)});
    }
    std::stable_sort(entries.begin(), entries.end(), [&collator, keyed](const Keyed& a, const Keyed& b) {
        // An empty name sorts first, as the collator's comparison puts it.
        if (a.name.isEmpty() || b.name.isEmpty())
            return a.name.isEmpty() && !b.name.isEmpty();
        return keyed ? a.key->compare(*b.key) < 0 : collator.compare(a.name, b.name) < 0;
    });
    files.clear();
    for (Keyed& entry : entries)
        files.push_back(std::move(entry.file));
    return files;
}

} // namespace

void splashScreen::updateItems()
{
    TWGridView& grid = iconGrid();
    // The old tiles go and the new ones come out of sight, and the grid shows
    // them in one step at the end of this call, before anything is painted:
    // a tile hidden or shown in a shown grid, and a button that takes its
    // icon or its style there, each ask Qt to lay out their parent, and Qt
    // looks for an earlier such request among every event still waiting,
    // thousands with the old tiles' deletions.
    QWidget* const content = grid.content() ? grid.content()->widget() : nullptr;
    const bool outOfSight = content && content->isVisible();
    if (outOfSight)
        content->hide();
    grid.deleteAllItems();
    const QString search = gridSearchField().stringValue();
    std::vector<kx::FileItem> files;
    const int segment = gridViewSelector().selectedSegmentIndex();
    switch (segment) {
    case 0:
        files = recentDocuments();
        break;
    case 1:
        files = runningApplications();
        break;
    case 2:
        files = managedDocuments();
        break;
    default:
        break;
    }
    m_shownSegment = segment;
    m_shownPaths.clear();
    for (const kx::FileItem& file : files)
        m_shownPaths << file.nativePath();
    for (const kx::FileItem& file : files) {
        auto* tile = new splashScreenIconButton();
        tile->setFile(file);
        if (!search.isEmpty() && !Tarnkit::containsText(file.name(), search))
            tile->setVisible(false);
        grid.append(tile);
    }
    if (outOfSight) {
        // New widgets are styled on a request Qt posts at their making; a
        // button lays out its parent again then, so they are styled now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
        content->show();
    }
    grid.updateLayout(true);
}

bool splashScreen::recentListChanged() const
{
    if (m_shownSegment != 0)
        return false;
    QStringList paths;
    for (const kx::FileItem& file : recentDocuments())
        paths << file.nativePath();
    return paths != m_shownPaths;
}

void splashScreen::gridSearchField_performSearch(NSSearchField& sender)
{
    TWGridView& grid = iconGrid();
    const QString search = sender.stringValue();
    const bool all = search.trimmed().isEmpty();
    for (std::int64_t i = 0; i < grid.count; ++i) {
        auto* tile = dynamic_cast<splashScreenIconButton*>(grid.item(i));
        if (!tile)
            continue;
        tile->setVisible(all || Tarnkit::containsText(tile->caption(), search));
    }
    grid.updateLayout(true);
}

void splashScreen::gridViewSelector_Action(TWSegmentedControl&)
{
    updateItems();
}

void splashScreen::gridViewSelector_Open(TWSegmentedControl& sender)
{
    sender.setSegmentWidth(0, sender.segmentWidth(0) - 15);
    sender.setSegmentWidth(1, sender.segmentWidth(1) - 15);
    sender.setSegmentWidth(2, sender.segmentWidth(2) + 30);
}

void splashScreen::iconGrid_Open(TWGridView& sender)
{
    sender.vPadding = kRowGap;
    sender.insets = TWGridView::EdgeInsets{kInset, kInset, kInset, kInset};
}

double splashScreen::columnGap(double freeWidth, std::int64_t count)
{
    std::int64_t columns = std::int64_t(std::floor(freeWidth / kColumnWidth));
    columns = std::max<std::int64_t>(std::min(columns, count), 1);
    return std::max((freeWidth - double(columns) * kColumnWidth) / double(columns + 1), 0.0) - 1;
}

void splashScreen::iconGrid_updateLayout(TWGridView& sender)
{
    if (!Tarnkit::animationUse()) {
        sender.hPadding = kPackedGap;
        return;
    }
    const kx::ui::Canvas* content = sender.content();
    const double contentWidth = content ? content->width() : sender.width();
    const double freeWidth = std::trunc(contentWidth - sender.insets.left - sender.insets.right);
    sender.hPadding = columnGap(freeWidth, sender.count);
}

void splashScreen::iconGrid_scrollChanged(TWGridView& sender)
{
    const NSScroller* scroller = sender.vScrollbar();
    if (!scroller)
        return;
    const bool top = scroller->value() > 0;
    if (top != showTopPocket) {
        showTopPocket = top;
        Invalidate(false);
    }
    const bool bottom = scroller->maximum() > 0 && scroller->value() != scroller->maximum();
    if (bottom != showBottomPocket) {
        showBottomPocket = bottom;
        Invalidate(false);
    }
}

void splashScreen::updateLayout(bool animated)
{
    std::shared_ptr<TWControlAnimator> animator;
    if (animated && Tarnkit::animationUse()) {
        animator = TWControlAnimator::currentAnimator();
        animator->register_(&ImageWell1(), 0);
        animator->register_(&Label1(), 0);
        animator->register_(&gridSearchField(), 0);
        animator->register_(&gridViewSelector(), 0);
        animator->register_(&openOther(), 0);
        animator->register_(static_cast<kx::ui::ContainerControl*>(&iconGrid()), 0);
    }
    const int well = showDropCover ? 256 : 128;
    const double viewWidth = width();
    ImageWell1().setWidth(well);
    ImageWell1().setHeight(well);
    ImageWell1().setLeft(std::trunc((viewWidth - well) / 2));
    Label1().setLeft(std::trunc((viewWidth - Label1().width()) / 2));
    iconGrid().setLeft(std::trunc((viewWidth - iconGrid().width()) / 2));
    gridViewSelector().setLeft(iconGrid().left());
    openOther().setLeft(std::trunc(gridViewSelector().left() + gridViewSelector().width() + kSelectorToButton));
    gridSearchField().setLeft(iconGrid().left() + iconGrid().width() - gridSearchField().width());
}
