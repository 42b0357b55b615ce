#include "app/pages/packing/cGroupPackingAdditionalFiles.h"

#include "app/pages/base/pageRows.h"
#include "app/pages/rows/cGroupPackingAdditionalFileRow.h"
#include "platform/core/CLocale.h"

#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/DataFolderPlaces.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/ReadingOpen.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/WriteFully.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interaction/DragItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using pageBinding::Rule;
using pageBinding::Target;
namespace keys = DocumentSettingsKeys;

namespace {

const QString kLocation = QStringLiteral("cGroupPackingAdditionalFiles.fileList.dropObject");
constexpr quint64 kZip = 1;
constexpr quint64 kDropDMG = 4;
constexpr int kNoticeWidth = 280;
constexpr int kNoticeHeight = 72;

// What the Finder lists: no leading "." and no invisible flag in the Finder
// information (kIsInvisible, bit 14 of the flags at offset 8).
bool finderVisible(const kx::FileItem& item)
{
    return !item.name().startsWith(QLatin1Char('.')) && !item.isInvisible();
}

// ---- copying (a folder with everything in it, a symbolic link as the link) ----
// The copy is made beneath the items folder, held: each name is walked by
// descriptor, so a link put in the copy's way meanwhile is never written
// through; the dropped item is only read. Each step answers 0 or the
// system's errno, or a refusal of the layer's in words; the file items'
// fault hook is asked first, so tests can make any step fail as the system
// would.

struct CopyFailure {
    int error = 0;  // the errno, when the system gave one
    QString reason; // the layer's words otherwise
    explicit operator bool() const { return error != 0 || !reason.isEmpty(); }
};

CopyFailure refusedBy(const QString& reason)
{
    return CopyFailure{0, reason};
}

int fault(const char* operation, const QString& path)
{
    return kx::FileItem::injectedFault(QString::fromLatin1(operation), path);
}

CopyFailure copyFile(const QString& source, kx::BeneathRoot& into, const QString& name, mode_t mode)
{
    const QString destination = into.path() + QLatin1Char('/') + name;
    if (const int error = fault("read", source))
        return {error, {}};
    if (const int error = fault("write", destination))
        return {error, {}};
    const kx::FileDescriptor in(kx::openReadOnly(AT_FDCWD, QFile::encodeName(source).constData()));
    if (!in.valid())
        return {errno, {}};
    auto out = into.createFile(name, mode & 07777);
    if (!out)
        return refusedBy(out.error());
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return {errno, {}};
        }
        if (got == 0)
            break;
        if (const int error = kx::writeFully((*out)->handle(), QByteArrayView(buffer, got)))
            return {error, {}};
    }
    return {};
}

CopyFailure copyTree(const QString& source, kx::BeneathRoot& into, const QString& name)
{
    const QString destination = into.path() + QLatin1Char('/') + name;
    struct stat info {};
    if (::lstat(QFile::encodeName(source).constData(), &info) != 0)
        return {errno, {}};
    if (S_ISLNK(info.st_mode)) {
        if (const int error = fault("create", destination))
            return {error, {}};
        // The link's own text, relative or absolute, not the resolved path.
        QByteArray text(4096, '\0');
        const ssize_t length = ::readlink(QFile::encodeName(source).constData(), text.data(), size_t(text.size()));
        if (length < 0)
            return {errno, {}};
        text.truncate(int(length));
        if (auto made = into.makeLink(name, QFile::decodeName(text)); !made)
            return refusedBy(made.error());
        return {};
    }
    if (S_ISDIR(info.st_mode)) {
        if (const int error = fault("create", destination))
            return {error, {}};
        if (auto made = into.makeFolder(name, 0700); !made)
            return refusedBy(made.error());
        const QStringList names =
            QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& entry : names) {
            if (CopyFailure failed = copyTree(source + QLatin1Char('/') + entry, into, name + QLatin1Char('/') + entry))
                return failed;
        }
        if (auto set = into.setMode(name, info.st_mode & 07777); !set)
            return refusedBy(set.error());
        return {};
    }
    return copyFile(source, into, name, info.st_mode);
}

// Whether `inner` is `outer` or lies inside it (both as the disk has them).
bool isSameOrInside(const QString& inner, const QString& outer)
{
    const QString a = QFileInfo(inner).canonicalFilePath();
    const QString b = QFileInfo(outer).canonicalFilePath();
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a == b || a.startsWith(b.endsWith(QLatin1Char('/')) ? b : b + QLatin1Char('/'));
}

QString copyErrorLine(const QString& name, int error)
{
    return QStringLiteral("Unable to copy \"") + name + QStringLiteral("\" into this document. Error code: ") +
           QString::number(error);
}

} // namespace

cGroupPackingAdditionalFiles::cGroupPackingAdditionalFiles()
{
    layOut();
}

void cGroupPackingAdditionalFiles::layOut()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("Additional files and folders"),
                                 .icon = [] { return AppKit::NSImage_withName(QStringLiteral("NSImageNameFolder")); },
                                 .identifier = QStringLiteral("cGroupPackingAdditionalItems"), .width = 578, .height = 346,
                                 .startCollapsed = true});
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    mbox = made.body();
    mbox->setName(QStringLiteral("TWGroupBox1"));
    // The box follows the page's width only: collapsed to its title row the
    // page keeps the box's laid-out height, and the notice's place with it.
    mbox->setLocks(true, true, true, false);
    mbox->setHeight(300);

    using P = cGroupPackingAdditionalFiles;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Controls lie in the page's coordinates, inside the box. A format's box
    // stores only its bit, the others stay as they are; each icon lies in the
    // blank start of its box's caption.
    const pageRows::Rows<P> rows = {
        {.control = {.name = "Label1", .parent = "TWGroupBox1", .left = 30, .top = 60, .width = 88, .height = 20,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) {
                         p.mLabel1 = &as<kx::ui::Label>(c);
                         p.mLabel1->setTextAlign(kx::ui::TextAlign::Right);
                     }},
         .label = "Add items to"},
        pageRows::checkBox({.name = "includeForZip", .parent = "TWGroupBox1", .left = 126, .top = 60, .width = 110,
                            .height = 20},
                           &P::mincludeForZip, "      Zip Files")
            .bound({.target = Target::of(keys::Packing::kAdditionalFilesIncludeForFormat), .rule = Rule::bits(kZip),
                    .handler = QStringLiteral("includeForZip_Action")}),
        pageRows::checkBox({.name = "includeForDropDMG", .parent = "TWGroupBox1", .left = 246, .top = 60, .width = 190,
                            .height = 20},
                           &P::mincludeForDropDMG, "      DropDMG DMG files")
            .bound({.target = Target::of(keys::Packing::kAdditionalFilesIncludeForFormat), .rule = Rule::bits(kDropDMG),
                    .handler = QStringLiteral("includeForDropDMG_Action")}),
        pageRows::icon({.name = "tlabelIcon", .index = 0, .parent = "TWGroupBox1", .left = 126 + 22, .top = 60,
                        .width = 16, .height = 20,
                        .handlers = [](P& p, Control&) {
                            p.mtlabelIcon[0]->Open.attach([&p](iconWell&) { p.tlabelIcon_Open(0); });
                        }},
                       &P::mtlabelIcon, 0),
        pageRows::icon({.name = "tlabelIcon", .index = 1, .parent = "TWGroupBox1", .left = 246 + 22, .top = 60,
                        .width = 16, .height = 20,
                        .handlers = [](P& p, Control&) {
                            p.mtlabelIcon[1]->Open.attach([&p](iconWell&) { p.tlabelIcon_Open(1); });
                        }},
                       &P::mtlabelIcon, 1),
        {.control = {.name = "fileList", .parent = "TWGroupBox1", .left = 30, .top = 88, .width = 518, .height = 248,
                     .lockRight = true,
                     .make = make<TWStackView>(),
                     .handlers = [](P& p, Control& c) {
                         p.mfileList = &as<TWStackView>(c);
                         p.mfileList->defaultRowHeight = 44;
                         p.mfileList->setDrawsBorder(true);
                         p.mfileList->setScrollingLineStep(30);
                         p.mfileList->animationShouldUse = true;
                         p.mfileList->setTransparent(true);
                         p.mfileList->Open.attach([&p](Control&) { p.fileList_Open(); });
                         p.mfileList->dragEnter.attach([&p](TWStackView&, kx::ui::DragItem& item, int action) {
                             return p.fileList_dragEnter(item, action);
                         });
                         p.mfileList->dropObject.attach([&p](TWStackView&, kx::ui::DragItem& item, int action) {
                             p.fileList_dropObject(item, action);
                         });
                         p.mfileList->itemRemoved.attach(
                             [&p](TWStackView&, TWStackViewItem& row) { p.fileList_itemRemoved(row); });
                     }}},
        // Over the list; placed by updateLayout.
        {.control = {.name = "bundleAdditionsNotice", .parent = "TWGroupBox1", .left = 149, .top = 122,
                     .width = kNoticeWidth, .height = kNoticeHeight,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) {
                         p.mbundleAdditionsNotice = &as<kx::ui::Label>(c);
                         p.mbundleAdditionsNotice->setMultiline(true);
                         p.mbundleAdditionsNotice->setTextAlign(kx::ui::TextAlign::Center);
                         p.mbundleAdditionsNotice->setBold(true);
                         p.mbundleAdditionsNotice->setFontSize(15);
                     }},
         .label = "\nDrag files and folders here, to add them to the archive file."},
    };
    pageRows::build(*this, "cGroupPackingAdditionalFiles", rows);
}

iconWell* cGroupPackingAdditionalFiles::tlabelIcon(int index) const
{
    return index >= 0 && index < int(mtlabelIcon.size()) ? mtlabelIcon[std::size_t(index)] : nullptr;
}

void cGroupPackingAdditionalFiles::tlabelIcon_Open(int index)
{
    if (index == 0)
        mtlabelIcon[0]->setNSImage(AppKit::NSImageForFileType(QStringLiteral("zip")));
    else if (index == 1)
        mtlabelIcon[1]->setNSImage(AppKit::NSImage_withBundleIdentifier(QStringLiteral("com.c-command.DropDMG")));
}

void cGroupPackingAdditionalFiles::fileList_Open()
{
    mfileList->acceptFileDrop(QStringLiteral("????"));
}

void cGroupPackingAdditionalFiles::Event_displayData(const std::shared_ptr<kestrixDocument>& document)
{
    // The check boxes are rows of the control table, filled before this.
    updateList();
    updateLayout();
    controlsHolder::Event_displayData(document);
}

void cGroupPackingAdditionalFiles::Event_updateLayout()
{
    if (mbox && mbundleAdditionsNotice) {
        const double left = mbox->left() + (double(mbox->width()) - mbundleAdditionsNotice->width()) / 2.0;
        const double top = mbox->top() + (double(mbox->height()) - mbundleAdditionsNotice->height()) / 3.0;
        mbundleAdditionsNotice->setLeft(int(left));
        mbundleAdditionsNotice->setTop(int(top));
    }
    controlsHolder::Event_updateLayout();
}

kx::FileItem cGroupPackingAdditionalFiles::itemsFolder() const
{
    // Outside a document window (a page built on its own) there is no package.
    if (!scriptEditor())
        return {};
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner || owner->file().isNull())
        return {};
    return owner->packingAdditionalItemsFolder();
}

void cGroupPackingAdditionalFiles::updateList()
{
    mfileList->deleteAllItems();
    const kx::FileItem folder = itemsFolder();
    if (folder.isNull() || !folder.isFolder()) {
        mbundleAdditionsNotice->setVisible(true);
        return;
    }
    // As the file system lists them: no sorting, aliases not resolved.
    const QStringList names = QDir(folder.nativePath())
                                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Unsorted);
    for (const QString& name : names) {
        const kx::FileItem item = folder.child(name);
        if (finderVisible(item))
            appendRow(item);
    }
    showNoticeWhenEmpty();
}

void cGroupPackingAdditionalFiles::appendRow(const kx::FileItem& item)
{
    auto* row = new cGroupPackingAdditionalFileRow();
    row->file(item);
    mfileList->append(row, false);
}

void cGroupPackingAdditionalFiles::showNoticeWhenEmpty()
{
    mbundleAdditionsNotice->setVisible(mfileList->count == 0);
}

bool cGroupPackingAdditionalFiles::fileList_dragEnter(kx::ui::DragItem& item, int)
{
    for (int index = 0; index < item.itemCount(); ++index) {
        if (!kx::ui::DragItem::fileOf(item.itemData(index)).isNull()) {
            TWDropRing::setCursorToDragLink();
            return false;
        }
    }
    return true;
}

void cGroupPackingAdditionalFiles::fileList_dropObject(kx::ui::DragItem& item, int action)
{
    const kx::FileItem folder = itemsFolder();
    if (folder.isNull()) {
        Tarnkit::msgBoxError(QStringLiteral("The is a problem accessing the additional packing items folder"),
                             QStringLiteral("IT IS NULLL"), kLocation);
        return;
    }
    if (!folder.exists()) {
        kx::FileItem made = folder;
        // Beneath the document package held, never through a link put at the name.
        const auto package = DataFolderPlaces::hold(folder.parent(), false);
        if (!package)
            throw kx::IOException(package.error(), EIO);
        if (!made.createFolderIn(package->descriptor()))
            throw kx::IOException(QStringLiteral("Could not create the folder ") + folder.nativePath(), made.lastErrno());
    }

    QStringList errors;
    for (int index = 0; index < item.itemCount(); ++index) {
        // Not a file (text, a web address): skipped without a word.
        const kx::FileItem dropped = kx::ui::DragItem::fileOf(item.itemData(index));
        if (dropped.isNull())
            continue;
        const QString line = addDropped(folder, dropped, action);
        if (!line.isEmpty())
            errors << line;
    }

    if (!errors.isEmpty()) {
        QStringList bullets;
        for (const QString& line : errors)
            bullets << QStringLiteral("• ") + line;
        Tarnkit::msgBoxError(QStringLiteral("There were errors while trying to attach additional files for packing"),
                             bullets.join(QLatin1Char('\n')), kLocation);
    }
    showNoticeWhenEmpty();
}

QString cGroupPackingAdditionalFiles::addDropped(const kx::FileItem& folder, const kx::FileItem& source, int action)
{
    // Aliases are taken as the alias files themselves.
    const QString name = source.name();
    const kx::FileItem destination = folder.child(name);
    // A name already in the folder is never replaced.
    if (destination.exists())
        return {};

    const bool copy = action == kx::ui::DragItem::ActionCopy ||
                      Tarnkit::UTTypeConformsTo(Tarnkit::UTI(source), {QStringLiteral("public.symlink")}) ||
                      QFileInfo(source.nativePath()).isSymLink();
    if (!copy) {
        // Beneath the items folder held, its own name never followed.
        QString error;
        const auto held = DataFolderPlaces::hold(folder, false);
        if (!held)
            error = held.error();
        if (!held || !Tarnkit::createAliasIn(*held, name, source, 0, error))
            return QStringLiteral("Unable to link \"") + name + QStringLiteral("\" into this document. Error ") + error;
        appendRow(destination);
        return {};
    }

    // Copying the items folder, or a folder that holds it, into itself would
    // never end.
    if (!QFileInfo(source.nativePath()).isSymLink() && isSameOrInside(folder.nativePath(), source.nativePath()))
        return copyErrorLine(name, EINVAL);

    // The copy is made under a hidden temporary name and renamed into place
    // when complete, so a failed copy leaves no half item in the list; the
    // rename never replaces a name taken meanwhile.
    auto into = kx::BeneathRoot::open(folder.nativePath());
    if (!into)
        throw kx::IOException(QStringLiteral("Could not copy ") + source.nativePath() + QStringLiteral(": ") + into.error(),
                              EIO);
    const QString temporary =
        QStringLiteral(".") + name + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part");
    CopyFailure failed = copyTree(source.nativePath(), *into, temporary);
    if (!failed) {
        if (auto moved = into->move(temporary, name); !moved)
            failed = refusedBy(moved.error());
    }
    if (failed) {
        (void)into->removeAll(temporary);
        if (failed.error == EIO)
            return copyErrorLine(name, failed.error);
        throw kx::IOException(QStringLiteral("Could not copy ") + source.nativePath() + QStringLiteral(" to ") +
                                  destination.nativePath() + QStringLiteral(": ") +
                                  (failed.reason.isEmpty() ? kx::systemErrorText(failed.error) : failed.reason),
                              failed.error != 0 ? failed.error : EIO);
    }
    appendRow(destination);
    return {};
}

void cGroupPackingAdditionalFiles::fileList_itemRemoved(TWStackViewItem&)
{
    // The count still holds the row that is leaving: 1 means the last goes.
    if (mfileList->count == 1)
        mbundleAdditionsNotice->setVisible(true);
}
