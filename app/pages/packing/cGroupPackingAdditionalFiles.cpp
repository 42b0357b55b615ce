#include "app/pages/packing/cGroupPackingAdditionalFiles.h"

#include "app/pages/base/placedControl.h"
#include "app/pages/rows/cGroupPackingAdditionalFileRow.h"
#include "platform/core/CLocale.h"

#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/RuntimeException.h"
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

using pageLayout::placed;

namespace {

const QString kLocation = QStringLiteral("cGroupPackingAdditionalFiles.fileList.dropObject");
const QString kFormatsKey = QStringLiteral("additionalFilesIncludeForFormat");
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
// Each step answers 0 or the system's errno; the file items' fault hook is
// asked first, so tests can make any step fail as the system would.

int fault(const char* operation, const QString& path)
{
    return kx::FileItem::injectedFault(QString::fromLatin1(operation), path);
}

int copyFile(const QString& source, const QString& destination, mode_t mode)
{
    if (const int error = fault("read", source))
        return error;
    if (const int error = fault("write", destination))
        return error;
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::open(QFile::encodeName(destination).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            done += put;
        }
        if (error)
            break;
    }
    ::close(in);
    if (::close(out) != 0 && !error)
        error = errno;
    return error;
}

int copyTree(const QString& source, const QString& destination)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(source).constData(), &info) != 0)
        return errno;
    if (S_ISLNK(info.st_mode)) {
        if (const int error = fault("create", destination))
            return error;
        // The link's own text, relative or absolute, not the resolved path.
        QByteArray text(4096, '\0');
        const ssize_t length = ::readlink(QFile::encodeName(source).constData(), text.data(), size_t(text.size()));
        if (length < 0)
            return errno;
        text.truncate(int(length));
        return ::symlink(text.constData(), QFile::encodeName(destination).constData()) == 0 ? 0 : errno;
    }
    if (S_ISDIR(info.st_mode)) {
        if (const int error = fault("create", destination))
            return error;
        if (::mkdir(QFile::encodeName(destination).constData(), 0700) != 0)
            return errno;
        const QStringList names =
            QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            if (const int error = copyTree(source + QLatin1Char('/') + name, destination + QLatin1Char('/') + name))
                return error;
        }
        return ::chmod(QFile::encodeName(destination).constData(), info.st_mode & 07777) == 0 ? 0 : errno;
    }
    return copyFile(source, destination, info.st_mode);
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
    // Only these two bits are the page's; the others stay as they are.
    const Target formats = Target::packing(kFormatsKey);
    bind(mincludeForZip, {.target = formats, .rule = Rule::bits(kZip), .handler = QStringLiteral("includeForZip_Action")});
    bind(mincludeForDropDMG,
         {.target = formats, .rule = Rule::bits(kDropDMG), .handler = QStringLiteral("includeForDropDMG_Action")});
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
    kx::ui::Control& box = *mbox;

    // Controls lie in the page's coordinates, inside the box.
    mLabel1 = placed<kx::ui::Label>(box, "Label1", 30, 60, 88, 20);
    mLabel1->setTextAlign(kx::ui::TextAlign::Right);
    mLabel1->setText(QStringLiteral("Add items to"));
    mincludeForZip = placed<kx::ui::CheckBox>(box, "includeForZip", 126, 60, 110, 20);
    mincludeForZip->setCaption(QStringLiteral("      Zip Files"));
    mincludeForDropDMG = placed<kx::ui::CheckBox>(box, "includeForDropDMG", 246, 60, 190, 20);
    mincludeForDropDMG->setCaption(QStringLiteral("      DropDMG DMG files"));
    // Each icon lies in the blank start of its box's caption.
    mtlabelIcon[0] = placed<iconWell>(box, "tlabelIcon", 126 + 22, 60, 16, 20, 0);
    mtlabelIcon[1] = placed<iconWell>(box, "tlabelIcon", 246 + 22, 60, 16, 20, 1);
    for (int index = 0; index < 2; ++index)
        mtlabelIcon[std::size_t(index)]->Open.attach([this, index](iconWell&) { tlabelIcon_Open(index); });

    mfileList = placed<TWStackView>(box, "fileList", 30, 88, 518, 248);
    mfileList->setLocks(true, true, true, false);
    mfileList->defaultRowHeight = 44;
    mfileList->setDrawsBorder(true);
    mfileList->setScrollingLineStep(30);
    mfileList->animationShouldUse = true;
    mfileList->setTransparent(true);
    mfileList->Open.attach([this](kx::ui::Control&) { fileList_Open(); });
    mfileList->dragEnter.attach(
        [this](TWStackView&, kx::ui::DragItem& item, int action) { return fileList_dragEnter(item, action); });
    mfileList->dropObject.attach(
        [this](TWStackView&, kx::ui::DragItem& item, int action) { fileList_dropObject(item, action); });
    mfileList->itemRemoved.attach([this](TWStackView&, TWStackViewItem& row) { fileList_itemRemoved(row); });

    // Over the list; placed by updateLayout.
    mbundleAdditionsNotice = placed<kx::ui::Label>(box, "bundleAdditionsNotice", 149, 122, kNoticeWidth, kNoticeHeight);
    mbundleAdditionsNotice->setMultiline(true);
    mbundleAdditionsNotice->setTextAlign(kx::ui::TextAlign::Center);
    mbundleAdditionsNotice->setBold(true);
    mbundleAdditionsNotice->setFontSize(15);
    mbundleAdditionsNotice->setText(QStringLiteral("\nDrag files and folders here, to add them to the archive file."));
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
        if (!made.createFolder())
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
        QString error;
        if (!Tarnkit::createAlias(destination, source, 0, error))
            return QStringLiteral("Unable to link \"") + name + QStringLiteral("\" into this document. Error ") + error;
        appendRow(destination);
        return {};
    }

    // Copying the items folder, or a folder that holds it, into itself would
    // never end.
    if (!QFileInfo(source.nativePath()).isSymLink() && isSameOrInside(folder.nativePath(), source.nativePath()))
        return copyErrorLine(name, EINVAL);

    // The copy is made under a hidden temporary name and renamed into place
    // when complete, so a failed copy leaves no half item in the list.
    const QString temporary = folder.child(QStringLiteral(".") + name + QStringLiteral(".") +
                                           QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part"))
                                  .nativePath();
    int error = copyTree(source.nativePath(), temporary);
    if (!error && ::rename(QFile::encodeName(temporary).constData(),
                           QFile::encodeName(destination.nativePath()).constData()) != 0)
        error = errno;
    if (error) {
        Tarnkit::removeItemAtPath(temporary);
        if (error == EIO)
            return copyErrorLine(name, error);
        throw kx::IOException(QStringLiteral("Could not copy ") + source.nativePath() + QStringLiteral(" to ") +
                                  destination.nativePath() + QStringLiteral(": ") +
                                  kx::systemErrorText(error),
                              error);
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
