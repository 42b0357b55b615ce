// Filling the Bundle Contents page from the document: each tab at most once
// per display (updatedUI), the icon grid from the application's Info.plist
// and the document's added files, and the page's three bus notifications.
#include "app/pages/bundlemods/cGroupBundleMods2.h"

#include "app/pages/items/bundleAdditionsRow3.h"
#include "app/pages/items/bundleIcon2.h"
#include "app/pages/items/bundleModificationRow.h"
#include "app/pages/rows/helpFolderRow.h"

#include "app/core/kit/ShellDocumentWindow.h"

#include "app/controls/views/TWGridView.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWCheckBox.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdCleaning.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/windows/Window.h"

#include <list>

namespace {

// All three names are matched by exact, case-sensitive comparison in notificationReceived; a
// notification under another name passes through there without effect.
const QString kRefreshUpdateList = QStringLiteral("com.tarnwell.kestrix4.bundleAdditions2.UpdateList");
const QString kRefreshSourceFileSet = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.sourceFileSet");
const QString kRefreshInventoryCompleted = QStringLiteral("com.tarnwell.scriptEditorV4RG2.halvaneLight.completed");
// Serves twice in updateIconList: as the label of the tile made from CFBundleIconFile, and as the
// text an added file's icon label is compared with to decide whether its tile is the main icon.
const QString kApplicationIcon = QStringLiteral("Application Icon");

// A text value of an Info.plist dictionary; false for a key that holds
// anything else, which the grid then leaves out.
bool textOf(const kx::ns::Dictionary& dictionary, const char* key, QString& text)
{
    // A dynamic_cast of a null pointer gives null, so an absent key and a value of another type
    // both end in false. In that case text keeps whatever the caller put there.
    const auto* value = dynamic_cast<const kx::ns::String*>(dictionary.objectForKey(QString::fromLatin1(key)).get());
    if (!value)
        return false;
    text = value->value();
    return true;
}

// Tells an absent key from one that holds the wrong type, which textOf reports alike.
// updateIconList needs the difference: a document type without a name keeps its tile, one whose
// name is no text loses it.
bool hasKey(const kx::ns::Dictionary& dictionary, const char* key)
{
    return dictionary.objectForKey(QString::fromLatin1(key)) != nullptr;
}

// The tile comes back as a bare pointer that belongs to no list yet; the caller has to append it
// to miconList.
bundleIcon2* makeTile(const QString& label, const QString& iconFileName, bool isMainIcon)
{
    auto* tile = new bundleIcon2();
    tile->fileName()->setText(label);
    tile->iconFileName = iconFileName;
    tile->isMainIcon = isMainIcon;
    return tile;
}

} // namespace

// Null outside a document window. updateLanguageList tests for that before it asks the reader for
// anything.
halvaneLight* cGroupBundleMods2::inventory() const
{
    ShellDocumentWindow* window = scriptEditor();
    return window ? window->inventoryReader() : nullptr;
}

std::shared_ptr<kxdProgressItem> cGroupBundleMods2::wrappedApplication() const
{
    ShellDocumentWindow* window = scriptEditor();
    return window ? window->wrappedApplication() : nullptr;
}

void cGroupBundleMods2::Event_displayData(const std::shared_ptr<kestrixDocument>& document)
{
    // Clearing all the bits makes updateUI fill the tab now in front at once. The other tabs are
    // filled when updateUI next runs with them selected.
    updatedUI = 0;
    updateUI();
    controlsHolder::Event_displayData(document);
}

void cGroupBundleMods2::updateUI()
{
    const int tab = mthePanel->value();
    // Each tab owns the bit of its number: tab 2 gives 1 << 2 = 4, so updatedUI 5 means tabs 0 and
    // 2 are filled. The shift is made in 64 bits, which keeps it defined for tab numbers 0 to 62.
    const std::int64_t bit = std::int64_t(1) << tab;
    if (updatedUI & bit)
        return;
    // Outside a document window (a page builder's double) there is nothing to show.
    const std::shared_ptr<kestrixDocument> document = scriptEditor() ? this->document() : nullptr;
    if (!document)
        return;
    switch (tab) {
    case Icons:
        updateIconList(document);
        break;
    case AddFiles:
        fillAddFiles(*document);
        break;
    case ModifyFiles:
        fillModifyFiles(*document);
        break;
    case BuildHelp:
        // The tab switch fills it on every selection.
        break;
    case Translations:
        fillTranslations(*document);
        break;
    // An unknown tab number returns before the bit is set, so it is never recorded as filled.
    // Build Help breaks out instead and does get its bit.
    default:
        return;
    }
    // Set only after a fill that ended: a failed one is tried again next time.
    updatedUI |= bit;
}

void cGroupBundleMods2::fillAddFiles(kestrixDocument& document)
{
    mbundleAdditions->deleteAllItems();
    mbundleAdditions->setCollapsed(document.bundleContentsCollapsed);
    // A document may have no added-files object at all; that counts as zero entries and the list
    // just stays empty.
    const std::shared_ptr<kxdBundleContents> contents = document.bundleContents();
    const std::uint64_t count = contents ? contents->count() : 0;
    for (std::uint64_t index = 0; index < count; ++index) {
        auto* row = new bundleAdditionsRow3();
        const std::shared_ptr<kxdBundleItem> item = contents->item(index);
        row->identifier = item->path();
        mbundleAdditions->append(row, false);
        row->item(item);
    }
    // Made without animation; the pending layout follows suit.
    mbundleAdditions->temporarilyDisableAnimation();
    if (count > 0)
        mbundleAdditionsNotice->setVisible(false);
}

void cGroupBundleMods2::fillModifyFiles(kestrixDocument& document)
{
    mbundleModificationsList->deleteAllItems();
    const std::shared_ptr<Foundation::NSMutableArray> entries = document.bundleModifications;
    const std::uint64_t count = entries ? entries->count() : 0;
    // Counts the rows made, not the entries read. An array of two dictionaries and one string
    // gives count 3 but shown 2, and an array of strings alone gives shown 0, which leaves the
    // notice as it is.
    std::uint64_t shown = 0;
    for (std::uint64_t index = 0; index < count; ++index) {
        // An element that is no dictionary is not a modification entry.
        const kx::ns::Ref<kx::ns::Object> element = entries->nativeArray()->objectAtIndex(index);
        if (!dynamic_cast<kx::ns::Dictionary*>(element.get()))
            continue;
        // The row edits the entry of the document's array itself.
        auto entry = std::make_shared<Foundation::NSMutableDictionary>(element.get());
        auto* row = new bundleModificationRow();
        row->UI = this;
        row->dataDictionary(entry);
        mbundleModificationsList->append(row, false);
        ++shown;
    }
    if (shown > 0)
        mbundleModificationsListNotice->setVisible(false);
}

void cGroupBundleMods2::fillTranslations(kestrixDocument& document)
{
    // The two boxes are set before the language list is built because updateLanguageList reads the
    // partials box to decide whether to run its second pass. Without a cleaning section the boxes
    // keep their values and the list is still built.
    if (const std::shared_ptr<kxdCleaning> cleaning = document.cleaning()) {
        mtranslationsAutoRemovePartials->setValue(cleaning->languagePacksRemovePartials());
        mtranslationsProtectAppleHelpBooks->setValue(cleaning->languagePacksProtectAppleHelpBooks());
    }
    updateLanguageList();
}

// Rebuilds the whole grid: tiles from the Info.plist first, then the added files matched to them
// by file name, then a tile of its own for each labelled file left over. Runs from updateUI and
// again when the document's source application changes.
void cGroupBundleMods2::updateIconList(const std::shared_ptr<kestrixDocument>& document)
{
    if (!document)
        return;
    std::vector<bundleIcon2*> tiles;
    std::shared_ptr<Foundation::NSMutableDictionary> info;
    if (document->sourceApp)
        info = document->sourceApp->info();
    if (info && info->nativeDictionary()) {
        const kx::ns::Dictionary& plist = *info->nativeDictionary();
        QString iconFile;
        // Stripping the extension and adding it back gives one spelling for both ways of writing
        // the key: "App" and "App.icns" both become "App.icns", the name an added file must be
        // renamed to in order to match.
        if (hasKey(plist, "CFBundleIconFile") && textOf(plist, "CFBundleIconFile", iconFile))
            tiles.push_back(makeTile(kApplicationIcon, Tarnkit::nameWithoutExtension(iconFile) + QStringLiteral(".icns"), true));
        // Outside data: a types value that is no array, an element that is no
        // dictionary, or a name or icon that is no text is left out.
        if (const auto* types = dynamic_cast<const kx::ns::Array*>(plist.objectForKey(QStringLiteral("CFBundleDocumentTypes")).get())) {
            for (std::size_t index = 0; index < types->count(); ++index) {
                const auto* type = dynamic_cast<const kx::ns::Dictionary*>(types->objectAtIndex(index).get());
                QString icon;
                if (!type || !textOf(*type, "CFBundleTypeIconFile", icon))
                    continue;
                QString name;
                // A missing name passes this test and leaves the label empty; only a name that is
                // present but no text drops the type.
                if (hasKey(*type, "CFBundleTypeName") && !textOf(*type, "CFBundleTypeName", name))
                    continue;
                tiles.push_back(makeTile(name, icon, false));
            }
        }
    }

    // A list of its own, so that a matched file can be struck out below without touching the
    // document's contents.
    std::list<std::shared_ptr<kxdBundleItem>> candidates;
    if (const std::shared_ptr<kxdBundleContents> contents = document->bundleContents()) {
        for (std::uint64_t index = 0; index < contents->count(); ++index)
            candidates.push_back(contents->item(index));
    }

    miconList->deleteAllItems();
    for (bundleIcon2* tile : tiles) {
        miconList->append(tile);
        // The later of two added files renamed to the icon's name supplies it.
        for (auto at = candidates.rbegin(); at != candidates.rend(); ++at) {
            if (Tarnkit::sameText((*at)->rename(), tile->iconFileName)) {
                tile->setBundleItem(*at);
                // A reverse iterator's base lies one element further on, so the step is needed to
                // hit the match itself: with a, b, c and at on b, at.base() is c and
                // std::next(at).base() is b. The erase invalidates at, hence the break. A file
                // used here can neither supply a second tile nor appear again in the loop below.
                candidates.erase(std::next(at).base());
                break;
            }
        }
    }
    for (const std::shared_ptr<kxdBundleItem>& candidate : candidates) {
        const QString label = candidate->iconLabel();
        // An added file without an icon label is an ordinary file and gets no tile.
        if (label.isEmpty())
            continue;
        bundleIcon2* tile = makeTile(label, candidate->rename(), Tarnkit::sameText(label, kApplicationIcon));
        miconList->append(tile);
        tile->setBundleItem(candidate);
    }
}

void cGroupBundleMods2::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    if (name == kRefreshUpdateList) {
        displayData(document());
        return;
    }
    if (name == kRefreshSourceFileSet) {
        const std::shared_ptr<kestrixDocument> own = scriptEditor() ? document() : nullptr;
        // The notification can concern another window's document, so only the page's own one
        // counts. The grid is rebuilt directly, past updatedUI, because the Icons tab may already
        // be marked as filled.
        if (own && value.toObject<kestrixDocument>() == own)
            updateIconList(own);
        return;
    }
    if (name == kRefreshInventoryCompleted) {
        const std::shared_ptr<kx::ui::Window> from = sender.toObject<kx::ui::Window>();
        // The sender is the window whose inventory ended; those of other document windows are
        // ignored. The language list and the folder rows both depend on the finished inventory and
        // are refreshed together.
        if (!from || from.get() != trueWindow())
            return;
        updateLanguageList();
        for (std::int64_t index = 0; index < mmanifestFolders->count; ++index) {
            if (auto* row = dynamic_cast<helpFolderRow*>(mmanifestFolders->item(index)))
                row->updateComboBox();
        }
    }
}
