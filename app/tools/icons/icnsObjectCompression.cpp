// Shrinking PNG element data with the outside tool "pngquant", which ships in
// the folder of the program's own executable. The data passes through two
// scratch files of fixed names, "in.png" and "out.png", in the caches folder.
#include "app/tools/icons/icnsObject.h"

#include "shared/kit/ApplicationFolders.h"
#include "platform/system/StateRoot.h"
#include "shared/kit/IOExceptionMessage.h"
#include "shared/kit/Log.h"

#include "platform/core/BinaryStream.h"
#include "platform/core/ReadingOpen.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/Shell.h"
#include "platform/core/WriteFully.h"
#include "platform/system/OwnWrite.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <optional>

namespace {

kx::FileItem shrinkingTool()
{
    const kx::FileItem folder = Tarnkit::application().executableFile.parent();
    const QString path = folder.nativePath() + QStringLiteral("/pngquant");
    // The tool is usually a link to the installed program; a broken one is run
    // as it is and fails to start.
    const kx::FileItem resolved = kx::FileItem::resolvingAlias(path);
    return resolved.isNull() ? kx::FileItem(path) : resolved;
}

// The caches folder, held, and the scratch files' names in it: everything
// written or removed there goes beneath its descriptor; the tool, which takes
// paths, gets the paths in it.
const QString kInput = QStringLiteral("in.png");
const QString kOutput = QStringLiteral("out.png");

struct Scratch {
    kx::system::HeldFolder folder;
    kx::FileItem input;
    kx::FileItem output;
};

std::optional<Scratch> scratch(QString& error)
{
    auto held = kx::system::StateRoot::open(kx::system::StatePlace::ProgramCaches);
    if (!held) {
        error = held.error();
        return std::nullopt;
    }
    const kx::FileItem folder(held->path());
    return Scratch{std::move(*held), folder.child(kInput), folder.child(kOutput)};
}

// Writes `bytes` to a fresh file of that name. An item already there (a link
// included) is removed first, so the write never lands where a link points.
void writeScratchInput(const Scratch& place, const QByteArray& bytes)
{
    auto made = kx::system::createFreshFileIn(place.folder.descriptor(), kInput);
    const int number = made ? kx::writeFully(made->get(), bytes) : errno;
    if (!made || number != 0)
        throw kx::IOException(QStringLiteral("Could not replace \"%1\".").arg(kInput), number);
}

// What stands at the name goes as itself: a link there as the link, before
// the tool could write through it.
void removeIfThere(const Scratch& place, const QString& name)
{
    (void)kx::system::removeOwnName(place.folder.descriptor(), name);
}

// The tool runs from an argument list; "--force" lets it write over an
// output file that could not be removed beforehand.
kx::ShellResult runShrinkingTool(const kx::FileItem& input, const kx::FileItem& output)
{
    return kx::Shell().run(shrinkingTool().nativePath(),
                           {QStringLiteral("--force"), input.nativePath(), QStringLiteral("--output"), output.nativePath()});
}

} // namespace

kx::MemoryBlock icnsObject::compressPNGData(const kx::MemoryBlock& data)
{
    QString ignored;
    const std::optional<Scratch> place = scratch(ignored);
    if (!place)
        return data;
    writeScratchInput(*place, data.toByteArray());
    // A result left by an earlier run must never be taken for this one's.
    removeIfThere(*place, kOutput);

    const kx::ShellResult run = runShrinkingTool(place->input, place->output);
    kx::MemoryBlock result = data;
    if (run.exitCode != 0) {
        Tarnkit::log(QStringLiteral("icnsObject.compressPNGData failed to compress PNG: ") + run.output);
    } else {
        // Read back beneath the held folder too, never through a link.
        const kx::FileDescriptor out(
            kx::openReadOnly(place->folder.descriptor(), QFile::encodeName(kOutput).constData(), O_NOFOLLOW));
        QFile stream;
        if (!out.valid() || !stream.open(out.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            throw kx::IOException(QStringLiteral("Could not read \"%1\".").arg(kOutput), errno ? errno : EIO);
        result = kx::MemoryBlock::fromBytes(stream.readAll());
    }
    removeIfThere(*place, kInput);
    removeIfThere(*place, kOutput);
    return result;
}

std::optional<QByteArray> icnsObject::shrinkPNGData(const kx::MemoryBlock& data, QString& error)
{
    const std::optional<Scratch> place = scratch(error);
    if (!place)
        return std::nullopt;
    try {
        writeScratchInput(*place, data.toByteArray());
    } catch (const kx::IOException& failure) {
        error = Tarnkit::IOExceptionMessageMake(failure, place->input);
        return std::nullopt;
    }
    removeIfThere(*place, kOutput);

    const kx::ShellResult run = runShrinkingTool(place->input, place->output);
    removeIfThere(*place, kInput);
    if (run.exitCode != 0) {
        removeIfThere(*place, kOutput);
        error = QStringLiteral("pngquant failed (%1): ").arg(run.exitCode) + run.output.trimmed();
        return std::nullopt;
    }
    // Read back beneath the held folder, never through a link, and gone
    // from the scratch folder either way.
    const kx::FileDescriptor out(
        kx::openReadOnly(place->folder.descriptor(), QFile::encodeName(kOutput).constData(), O_NOFOLLOW));
    QFile stream;
    if (!out.valid() || !stream.open(out.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        const int number = errno ? errno : EIO;
        removeIfThere(*place, kOutput);
        error = Tarnkit::IOExceptionMessageMake(kx::IOException(QString(), number), place->output);
        return std::nullopt;
    }
    QByteArray result = stream.readAll();
    removeIfThere(*place, kOutput);
    return result;
}

bool icnsObject::needsToCompressPNG() const
{
    for (const auto& element : elements) {
        if (!element->data && element->dataFormat() == icnsElement::formatValues::png)
            return true;
    }
    return false;
}
