// Names come from the document and the application's Info.plist, so a name
// that is not one plain path component ("", ".", "..", or holding "/" or
// NUL) is refused before anything is touched. A new item is made under a
// temporary name beside its target and only then moved into place: ditto
// merges into an existing folder, and a failed copy must not cost the item
// that was there.
#include "helper/edits/BundleContentsImport.h"

#include "helper/edits/BundleCopy.h"
#include "helper/edits/EditSupport.h"
#include "helper/run/BundleWrites.h"
#include "platform/core/CLocale.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/LetterCase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kxhelper::edits {

namespace {

void printFailure(const QString& message, const QString& filePath)
{
    kxErrorObject::printError(-1, kHelpModifyingBundle, message, QString(), filePath);
}

kx::FileItem destinationFolder(const EditedApplication& application, qint64 destination)
{
    const kx::FileItem contents = application.contentsFolder();
    switch (destination) {
    case kxdBundleItem::Resources: return application.resourcesFolder();
    case kxdBundleItem::Contents: return contents;
    case kxdBundleItem::Helpers: return contents.child(QStringLiteral("Helpers"));
    case kxdBundleItem::Frameworks: return contents.child(QStringLiteral("Frameworks"));
    case kxdBundleItem::MacOS: return contents.child(QStringLiteral("MacOS"));
    case kxdBundleItem::PlugIns: return contents.child(QStringLiteral("PlugIns"));
    default: return {};
    }
}

// A free name beside `target` for a new or an old item.
kx::FileItem besideTarget(const kx::FileItem& target, const char* role)
{
    return target.parent().child(QStringLiteral(".%1.kx%2-%3")
                                     .arg(target.name(), QLatin1String(role),
                                          QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

// Every move and removal goes beneath the application's held folder: a link
// inside it that leads out is refused, never followed.
bool renameItem(BundleWrites& writes, const kx::FileItem& from, const kx::FileItem& to, QString& error)
{
    auto moved = writes.rename(from, to);
    if (!moved)
        error = moved.error();
    return moved.has_value();
}

// Moves the made item into place; whatever stood at the target goes only
// once the new item is there.
bool moveIntoPlace(BundleWrites& writes, const kx::FileItem& made, const kx::FileItem& target, QString& error)
{
    if (!QFileInfo(target.nativePath()).exists() && !QFileInfo(target.nativePath()).isSymLink())
        return renameItem(writes, made, target, error);
    const kx::FileItem old = besideTarget(target, "old");
    if (!renameItem(writes, target, old, error))
        return false;
    if (!renameItem(writes, made, target, error)) {
        QString ignored;
        renameItem(writes, old, target, ignored);
        return false;
    }
    (void)writes.remove(old);
    return true;
}

void discard(BundleWrites& writes, const kx::FileItem& item)
{
    (void)writes.remove(item);
}

void importHelpBook(const EditRun& run, const kx::FileItem& book)
{
    const QString bookPath = book.nativePath();
    const kx::FileItem contents = book.child(QStringLiteral("Contents"));
    if (!contents.exists() || !contents.isFolder()) {
        printFailure(QStringLiteral("Failed to read help \"Info.plist\" with error: \"Couldn't find Contents folder\"."),
                     bookPath);
        return;
    }
    QString error;
    const auto plist = Foundation::NSDictionary::createWithFile(contents.child(QStringLiteral("Info.plist")), error);
    if (!plist) {
        printFailure(QStringLiteral("Failed to read help \"Info.plist\" with error: ") + quoted(error) + QLatin1Char('.'),
                     bookPath);
        return;
    }
    auto entries = Foundation::NSMutableDictionary::createWithCapacity(2);
    entries->value(QStringLiteral("CFBundleHelpBookFolder"), Foundation::NSString(book.name()).get());
    entries->value(QStringLiteral("CFBundleHelpBookName"), plist->objectForKey(QStringLiteral("CFBundleIdentifier")));
    if (run.additionalPlistEntries)
        *run.additionalPlistEntries = entries;
    run.printMessage(QStringLiteral("plist updated"),
                     QStringLiteral("\"CFBundleHelpBookFolder\" -> ")
                         + quoted(entries->value(QStringLiteral("CFBundleHelpBookFolder")).toString()) + QLatin1Char('.'));
    run.printMessage(QStringLiteral("plist updated"),
                     QStringLiteral("\"CFBundleHelpBookName\"   -> ")
                         + quoted(entries->value(QStringLiteral("CFBundleHelpBookName")).toString()) + QLatin1Char('.'));
}

class ItemImport {
public:
    ItemImport(const EditRun& run, kxdBundleItem& item) : m_run(run), m_item(item) {}

    void perform()
    {
        EditedApplication& application = *m_run.appToProcess;
        const quint64 options = m_item.options();
        const kx::FileItem file = m_item.file();
        if (file.isNull()) {
            printFailure(QStringLiteral("Can't add file, invalid path ") + m_item.path(), m_item.path());
            return;
        }
        if (!file.exists()) {
            printFailure(QStringLiteral("Can't add file, doesn't exist ") + m_item.path(), m_item.path());
            return;
        }
        const kx::FileItem folder = destinationFolder(application, m_item.destination());
        if (folder.isNull()) {
            printFailure(QStringLiteral("Can't add file, invalid destination ") + QString::number(m_item.destination()),
                         m_item.path());
            return;
        }
        auto writes = application.writes();
        if (!writes) {
            printFailure(QStringLiteral("Can't add file ") + m_item.path() + QStringLiteral(": ") + writes.error(),
                         m_item.path());
            return;
        }
        if (auto made = (*writes)->makeFolder(folder); !made) {
            printFailure(QStringLiteral("Can't add file ") + m_item.path() + QStringLiteral(": ") + made.error(),
                         m_item.path());
            return;
        }

        QString name = file.name();
        QString offered;
        bool nameOffered = false;
        if (!m_item.rename().isEmpty()) {
            name = offered = m_item.rename();
            nameOffered = true;
        }
        const auto info = application.info();
        if (Tarnkit::hasBitSet(options, kxdBundleItem::kApplicationIcon) && info) {
            offered = Tarnkit::nameWithoutExtension(info->value(QStringLiteral("CFBundleIconFile")).toString());
            name = offered + QLatin1Char('.') + Tarnkit::nameExtension(file.name());
            nameOffered = true;
        }
        if (nameOffered && !kxdBundleItem::isPlainFileName(offered)) {
            printFailure(QStringLiteral("Can't add file, invalid name ") + offered, m_item.path());
            return;
        }

        const kx::FileItem target = folder.child(name);
        place(**writes, file, target, options);

        const QString bundlePath = application.file().nativePath();
        const QString key = target.nativePath().mid(bundlePath.size());
        if (m_run.hvCustomOverrides) {
            if (Tarnkit::hasBitSet(options, kxdBundleItem::kDoNotSign))
                m_run.hvCustomOverrides->append(
                    {key, std::make_shared<halvaneOverride>(halvaneOverride::ignore, QString())});
            else if (!Tarnkit::hasBitSet(options, kxdBundleItem::kNoMainEntitlementsOverride)
                     && Tarnkit::hasBitSet(options, kxdBundleItem::kMainEntitlements))
                m_run.hvCustomOverrides->append(
                    {key, std::make_shared<halvaneOverride>(halvaneOverride::sign, QStringLiteral("_mainEntitlements"))});
        }
        if (Tarnkit::sameText(Tarnkit::nameExtension(file.name()), QStringLiteral("help")) && file.isFolder())
            importHelpBook(m_run, file);
    }

private:
    void place(BundleWrites& writes, const kx::FileItem& file, const kx::FileItem& target, quint64 options)
    {
        const QString bundlePath = m_run.appToProcess->file().nativePath();
        // The new item is made by a path that meets no link on its way, so
        // the copy or the hard link cannot land outside the application.
        auto madePath = writes.pathWithin(besideTarget(target, "new"), false);
        if (!madePath) {
            printFailure(QStringLiteral("Can't add file ") + quoted(file.name()) + QStringLiteral(": ") + madePath.error(),
                         file.nativePath());
            return;
        }
        const kx::FileItem made(*madePath);
        QString error;
        if (m_run.isDebug() && Tarnkit::hasBitSet(options, kxdBundleItem::kHardLinkWhenDebugging)) {
            const kx::Expected<void> linked = writes.makeHardLinkCopy(made, file);
            if (!linked)
                error = linked.error();
            if (!linked || !moveIntoPlace(writes, made, target, error)) {
                discard(writes, made);
                printFailure(QStringLiteral("Hard linking ") + quoted(file.name())
                                 + QStringLiteral(" into the bundle failed with ") + error,
                             file.nativePath());
                return;
            }
            m_run.printMessage(QStringLiteral("hardlinked"),
                              quoted(file.name()) + QStringLiteral(" -> ")
                                  + quoted(removeFirstText(target.nativePath(), bundlePath)) + QLatin1Char('.'));
            return;
        }
        if (!copyfolderitem(m_run, file, made, target, m_run.sessionCopyArguments, error)
            || !moveIntoPlace(writes, made, target, error)) {
            discard(writes, made);
            printFailure(QStringLiteral("Copying ") + quoted(file.name()) + QStringLiteral(" into the bundle failed with ")
                             + error,
                         file.nativePath());
        }
    }

    const EditRun& m_run;
    kxdBundleItem& m_item;
};

} // namespace

void importBundleContents(const EditRun& run)
{
    const quint64 channel = run.document->channel() == 8 ? 2 : run.document->channel();
    const auto contents = run.document->bundleContents();
    if (!contents)
        return;
    const std::uint64_t count = contents->count();
    for (std::uint64_t index = 0; index < count; ++index) {
        const auto item = contents->item(index);
        if (!Tarnkit::hasBitSet(item->channel(), channel))
            continue;
        if (Tarnkit::hasBitSet(item->options(), kxdBundleItem::kLeftOutOfDebugWraps) && run.isDebug())
            continue;
        ItemImport(run, *item).perform();
    }
}

} // namespace kxhelper::edits
