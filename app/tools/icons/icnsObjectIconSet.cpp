// The icon in forms other than an icns file: icon-set folders (one PNG per
// element and "Contents.json"), asset catalogues compiled by `actool`, and the
// platform image for display.
#include "app/tools/icons/icnsObject.h"

#include "app/tools/icons/IconImageEngine.h"
#include "platform/core/CLocale.h"

#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/IOExceptionMessage.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/BinaryStream.h"
#include "platform/core/JSONItem.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/Shell.h"
#include "platform/core/WriteFully.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/Workspace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

struct SetFile {
    const char* name;
    const char* type;
};

// The files an icon set is read from, and the element type each becomes.
constexpr SetFile kSetFiles[] = {
    {"icon_16x16.png", "is32"},   {"icon_16x16@2x.png", "ic11"},   {"icon_32x32.png", "il32"},
    {"icon_32x32@2x.png", "ic12"}, {"icon_128x128.png", "ic07"},   {"icon_128x128@2x.png", "ic13"},
    {"icon_256x256.png", "ic08"},  {"icon_256x256@2x.png", "ic14"}, {"icon_512x512.png", "ic09"},
    {"icon_512x512@2x.png", "ic10"},
};

// The types of the platform image, largest first.
constexpr const char* kImageTypes[] = {"ic10", "ic09", "ic14", "ic08", "ic13", "ic07",
                                       "it32", "ic12", "il32", "ic11", "is32"};

QString points(double value)
{
    return QString::number(qint64(value));
}

QString scaleText(const icnsElement& element)
{
    return QString::number(qRound64(element.multiplier()));
}

QString setFileName(const icnsElement& element)
{
    const Foundation::NSSize size = element.pointSize();
    QString name = QStringLiteral("icon_") + points(size.width) + u'x' + points(size.height);
    if (element.multiplier() > 1)
        name += u'@' + scaleText(element) + u'x';
    return name + QStringLiteral(".png");
}

kx::JSONItem infoObject()
{
    kx::JSONItem info = kx::JSONItem::newObject();
    info.setValue(QStringLiteral("author"), Tarnkit::infoLocalizedAppName());
    info.setValue(QStringLiteral("version"), 1);
    return info;
}

[[noreturn]] void raiseFileFailure(const QString& what, const kx::FileItem& item, int error)
{
    throw kx::IOException(QStringLiteral("%1 \"%2\": %3").arg(what, item.nativePath(), kx::systemErrorText(error)),
                          error);
}

// The folder above `item`, held as its path names it, for a save that acts
// beneath it from here on.
kx::system::HeldFolder heldParentOf(const kx::FileItem& item)
{
    auto held = kx::system::HeldFolder::open(item.parent().nativePath());
    if (!held)
        throw kx::IOException(held.error(), ENOENT);
    return std::move(*held);
}

// The folder `folder` beneath the held `above`, made there when missing (a
// failure to make it raised) and held: a link at its name is refused, never
// made in or written through.
kx::Expected<kx::system::HeldFolder> madeFolderIn(const kx::system::HeldFolder& above, const kx::FileItem& folder)
{
    kx::FileItem item = folder;
    if (!item.createFolderIn(above.descriptor()))
        raiseFileFailure(QStringLiteral("Could not create the folder"), folder, item.lastErrno() ? item.lastErrno() : EIO);
    return kx::system::HeldFolder::openSubFolder(above, folder.name());
}

// The same, its refusal raised too.
kx::system::HeldFolder heldFolderIn(const kx::system::HeldFolder& above, const kx::FileItem& folder)
{
    auto held = madeFolderIn(above, folder);
    if (!held)
        throw kx::IOException(held.error(), ENOTDIR);
    return std::move(*held);
}

// `bytes` as the file `name` beneath the held icon-set folder: what stood at
// the name (a link as the link) goes first, and the file is made afresh, so a
// link put at the name or at the folder's own name is never written through.
// The system's refusal (or the fault hook's "write") as an IOException, with
// `destination`'s path after it (`what` before it, when given).
void writeSetFile(const kx::system::HeldFolder& folder, const QString& name, const kx::FileItem& destination,
                  const QByteArray& bytes, const QString& what = QString())
{
    int error = kx::FileItem::injectedFault(QStringLiteral("write"), destination.nativePath());
    if (error == 0) {
        auto made = kx::system::createFreshFileIn(folder.descriptor(), name);
        error = made ? kx::writeFully(made->get(), bytes) : (errno ? errno : EIO);
    }
    if (error == 0)
        return;
    if (!what.isEmpty())
        raiseFileFailure(what, destination, error);
    throw kx::IOException(kx::systemErrorText(error) + QStringLiteral(": ") + destination.nativePath(), error);
}

void writeText(const kx::system::HeldFolder& folder, const kx::FileItem& file, const QString& text)
{
    writeSetFile(folder, file.name(), file, text.toUtf8());
}

QString expandedText(kx::JSONItem item)
{
    item.setCompact(false);
    return item.toString();
}

// Whether the compiler's output is there and was written by this run. File
// times may lag the clock a little, so the start counts in whole seconds.
bool writtenSince(const kx::FileItem& file, const QDateTime& start)
{
    const QFileInfo info(file.nativePath());
    return info.isFile() && info.lastModified().toSecsSinceEpoch() >= start.toSecsSinceEpoch();
}

} // namespace

bool icnsObject::writeToIconset(const kx::FileItem& folder, QString& error)
{
    Tarnkit::requireItem(folder, "icnsObject.writeToIconset");
    return writeToIconsetIn(heldParentOf(folder), folder, error);
}

bool icnsObject::writeToIconsetIn(const kx::system::HeldFolder& above, const kx::FileItem& folder, QString& error)
{
    const bool extensionHidden = folder.exists() && folder.extensionHidden();
    // The set's files go beneath the folder as made and held here.
    const auto held = madeFolderIn(above, folder);
    if (!held) {
        error = held.error();
        return false;
    }
    kx::JSONItem images = kx::JSONItem::newArray();
    for (const auto& element : std::as_const(elements)) {
        const QString name = setFileName(*element);
        // Stored PNG bytes go as they are; anything else is encoded afresh.
        const bool storedPNG = element->data && element->data.size() > 0 && element->dataIsPNG();
        const kx::MemoryBlock png = storedPNG ? element->data : element->imageToPNGData();
        if (!png || png.size() == 0)
            continue;
        const std::optional<QByteArray> shrunk = shrinkPNGData(png, error);
        if (!shrunk)
            return false;
        const kx::FileItem destination = folder.child(name);
        if (destination.exists())
            Tarnkit::deleteViaNSWorkspace(destination, error);
        writeSetFile(*held, name, destination, *shrunk, QStringLiteral("Could not write"));

        kx::JSONItem entry = kx::JSONItem::newObject();
        entry.setValue(QStringLiteral("filename"), name);
        entry.setValue(QStringLiteral("idiom"), QStringLiteral("mac"));
        entry.setValue(QStringLiteral("scale"), scaleText(*element) + u'x');
        const Foundation::NSSize size = element->pointSize();
        entry.setValue(QStringLiteral("size"), points(size.width) + u'x' + points(size.height));
        images.append(entry);
    }

    kx::JSONItem description = kx::JSONItem::newObject();
    description.setValue(QStringLiteral("images"), images);
    description.setValue(QStringLiteral("info"), infoObject());
    const kx::FileItem contents = folder.child(QStringLiteral("Contents.json"));
    bool written = true;
    try {
        writeText(*held, contents, expandedText(description));
    } catch (const kx::IOException& failure) {
        error = Tarnkit::IOExceptionMessageMake(failure, contents);
        written = false;
    }
    if (folder.extensionHidden() != extensionHidden) {
        kx::FileItem item = folder;
        item.setExtensionHiddenIn(above.descriptor(), extensionHidden);
    }
    return written;
}

std::shared_ptr<icnsObject> icnsObject::openIconSet(const kx::FileItem& folder, QString& error)
{
    Q_UNUSED(error);
    Tarnkit::requireItem(folder, "icnsObject.openIconSet");
    auto icon = std::make_shared<icnsObject>();
    const int count = folder.count();
    for (int index = 0; index < count; ++index) {
        const kx::FileItem item = folder.childAt(index);
        if (item.isNull())
            continue;
        const SetFile* match = nullptr;
        for (const SetFile& file : kSetFiles) {
            if (Tarnkit::sameText(item.name(), QLatin1String(file.name))) {
                match = &file;
                break;
            }
        }
        if (!match)
            continue;
        auto element = std::make_shared<icnsElement>();
        element->setIdentifier(QLatin1String(match->type));
        kx::BinaryStream stream = kx::BinaryStream::open(item);
        element->data = kx::MemoryBlock::fromBytes(stream.read(stream.length()));
        stream.close();
        icon->elements.append(element);
    }
    return icon;
}

QStringList icnsObject::iconSetFilesMissing(const kx::FileItem& folder)
{
    QStringList present;
    for (int index = 0; index < folder.count(); ++index)
        present << folder.childAt(index).name();
    QStringList missing;
    for (const SetFile& file : kSetFiles) {
        const bool there = std::any_of(present.cbegin(), present.cend(),
                                       [&file](const QString& name) { return Tarnkit::sameText(name, QLatin1String(file.name)); });
        if (!there)
            missing << QString::fromLatin1(file.name);
    }
    return missing;
}

bool icnsObject::createAssestsCar(const kx::FileItem& folder, QString& error)
{
    Tarnkit::requireItem(folder, "icnsObject.createAssestsCar");
    if (folder.exists() && !folder.isFolder()) {
        QString ignored;
        Tarnkit::deleteViaNSWorkspace(folder, ignored);
    }
    // Each folder is made and held beneath the one above it, held in turn.
    const kx::system::HeldFolder output = heldFolderIn(heldParentOf(folder), folder);
    const QString name = Tarnkit::nameWithoutExtension(folder);
    const kx::FileItem catalogue = folder.child(name + QStringLiteral(".xcassets"));
    const kx::system::HeldFolder heldCatalogue = heldFolderIn(output, catalogue);

    if (!writeToIconsetIn(heldCatalogue, catalogue.child(name + QStringLiteral(".appiconset")), error))
        return false;

    kx::JSONItem description = kx::JSONItem::newObject();
    description.setValue(QStringLiteral("info"), infoObject());
    try {
        writeText(heldCatalogue, catalogue.child(QStringLiteral("Contents.json")), expandedText(description));
    } catch (const kx::IOException& failure) {
        error = QStringLiteral("Failed to create \"Contents.json\" file ") + QString::number(failure.errorNumber());
        return false;
    }

    // Run in the output folder, so the relative partial property list lands
    // beside the compiled catalogue rather than wherever this program stands.
    const QDateTime start = QDateTime::currentDateTimeUtc();
    kx::Shell shell;
    shell.setMode(kx::Shell::Mode::Synchronous);
    shell.setWorkingDirectory(folder.nativePath());
    shell.execute(QStringLiteral("actool"),
                  {QStringLiteral("--compile"), folder.nativePath() + u'/', catalogue.nativePath(),
                   QStringLiteral("--platform"), QStringLiteral("macosx"),
                   QStringLiteral("--minimum-deployment-target"), QStringLiteral("10.13"),
                   QStringLiteral("--app-icon"), name, QStringLiteral("--output-partial-info-plist"),
                   QStringLiteral("test/partial.plist")});
    Tarnkit::showInFinder(folder);

    const int status = shell.exitCode();
    // Status 1 also counts as success, but only with a fresh compiled catalogue.
    const bool compiled = (status == 0 || status == 1)
        && writtenSince(folder.child(QStringLiteral("Assets.car")), start);
    if (!compiled) {
        error = QString::number(status) + u' ' + shell.result().trimmed();
        return false;
    }
    return true;
}

QIcon icnsObject::NSImage() const
{
    auto engine = std::make_unique<IconImageEngine>(QSizeF(128, 128));
    for (const char* type : kImageTypes) {
        const auto element = elementViaIdentifier(QLatin1String(type));
        if (!element)
            continue;
        if (!element->image)
            throw kx::NilObjectException(QStringLiteral("icnsObject.NSImage: element \"%1\" has no image").arg(QLatin1String(type)));
        const Foundation::NSSize size = element->pointSize();
        engine->addRepresentation(element->qimage(), QSizeF(size.width, size.height));
    }
    return QIcon(engine.release());
}
