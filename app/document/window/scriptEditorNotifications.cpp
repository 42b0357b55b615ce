// The window's one bus handler.
#include "app/document/window/scriptEditorV4RG2.h"
#include "app/document/window/documentSaving.h"

#include "app/controls/lists/TWScrollView.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/pages/base/controlsHolder.h"

#include "shared/bridge/OSObject.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NSDictionary.h"
#include "shared/kit/NSMutableDictionary.h"

namespace {

// Answers messages from the notification bus by comparing the name with one known message after
// another and stopping at the first match, after countBusyWork has had its turn. A saved
// dictionary shows the pages again and saves the document, a saved text file can become a new item
// of the package contents, and dropped files are collected and handed on. Without a document the
// two save messages change nothing.
const QString kDictionarySaved = QStringLiteral("NSDictionaryEditor.dictionary.saved");
const QString kTextFileSaved = QStringLiteral("com.tarnwell.textEditor.fileSaved");
const QString kAccessibilityDisplayChanged = QStringLiteral("NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification");

bool isDictionary(const std::shared_ptr<DocumentDictionary>& dictionary, kx::ns::Object* handle)
{
    // Compares native handles, not contents: two dictionaries with equal entries are still
    // different here. A null on either side gives false, so a missing entitlements dictionary does
    // not match a message that carries none.
    return dictionary && handle && dictionary->Handle() == handle;
}

} // namespace

void scriptEditorV4RG2::displayDocumentAgain()
{
    TWStackView& pages = controls().mainArea();
    for (std::int64_t i = 0; i < pages.count; ++i)
        if (auto* page = dynamic_cast<controlsHolder*>(pages.item(i)))
            page->displayData(mdocument);
}

void scriptEditorV4RG2::takeDictionaryEdit()
{
    if (!mdocument)
        return;
    // Marks the document dirty without saving it, unlike the saved-dictionary message, which saves
    // at once.
    displayDocumentAgain();
    mdocument->markAsDirty(0);
}

void scriptEditorV4RG2::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    if (countBusyWork(name, value, sender))
        return;
    if (name == kDictionarySaved) {
        // Only the document that holds the saved dictionary is shown again
        // and saved: a property list saved elsewhere is no command to this
        // window, which would otherwise save (or ask where to) as well.
        kx::ns::Object* saved = DocumentDictionary::nativeDictionaryOf(value);
        if (mdocument && (isDictionary(mdocument->infoPlist(), saved) || isDictionary(mdocument->entitlements(), saved))) {
            displayDocumentAgain();
            m_saving->performSave(false);
        }
        return;
    }
    if (name == kTextFileSaved) {
        textFileSaved(value);
        return;
    }
    if (name == QLatin1String(kHandleDroppedFiles)) {
        std::vector<kx::FileItem> files;
        // Entries that are not file items are left out, so the list handed on can be shorter than
        // the one sent, or empty.
        for (const kx::Variant& entry : value.toArray())
            if (entry.isFileItem())
                files.push_back(entry.toFileItem());
        handleDroppedFiles(files);
        return;
    }
    if (name == kAccessibilityDisplayChanged) {
        // Only sets the flag; Event_Paint sees it at the next paint and updates the colours there.
        macOSThemeColors::needsUpdating = true;
        controls().TWScrollView20201().updateSelectionBackgroundStyle();
    }
}

void scriptEditorV4RG2::textFileSaved(const kx::Variant& value)
{
    if (!mdocument || !value.isFileItem())
        return;
    const kx::FileItem package = mdocument->file();
    const kx::FileItem saved = value.toFileItem();
    if (package.isNull() || saved.isNull() || saved.parent().isNull())
        return;
    // Only direct children of the package count: for a package /a/Doc, /a/Doc/notes.txt goes on,
    // while /a/Doc/sub/notes.txt has the parent /a/Doc/sub and is ignored.
    if (!Tarnkit::sameText(saved.parent().nativePath(), package.nativePath()))
        return;
    const QString fileName = saved.name();
    // Package items name one entry of the package, nothing else.
    if (!kxdBundleItem::isPlainFileName(fileName))
        return;
    const std::shared_ptr<kxdBundleContents> contents = mdocument->bundleContents();
    if (!contents)
        return;
    // A file already listed ends here, so saving it again neither adds a second item nor marks the
    // document dirty.
    for (std::uint64_t i = 0; i < contents->count(); ++i)
        if (Tarnkit::sameText(contents->item(i)->path(), fileName))
            return;
    auto item = std::make_shared<kxdBundleItem>();
    item->setPath(fileName);
    item->setDestination(kxdBundleItem::Resources);
    item->setOptions(kxdBundleItem::kInsidePackage);
    contents->append(item);
    mdocument->markAsDirty(0);
}
