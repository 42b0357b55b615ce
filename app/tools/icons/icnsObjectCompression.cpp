// Shrinking PNG element data with the outside tool "pngquant", which ships in
// the folder of the program's own executable. The data passes through two
// scratch files of fixed names, "in.png" and "out.png", in the caches folder.
#include "app/tools/icons/icnsObject.h"

#include "shared/kit/ApplicationFolders.h"
#include "shared/kit/IOExceptionMessage.h"
#include "shared/kit/Log.h"

#include "platform/core/BinaryStream.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/Shell.h"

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

// Writes `bytes` to a fresh file of that name. An item already there (a link
// included) is removed first, so the write never lands where a link points.
void writeScratchInput(const kx::FileItem& input, const QByteArray& bytes)
{
    kx::FileItem stale = input;
    if (stale.exists() && !stale.remove())
        throw kx::IOException(QStringLiteral("Could not replace \"%1\".").arg(input.name()), stale.lastErrno());
    kx::BinaryStream stream = kx::BinaryStream::create(input);
    stream.write(bytes);
    stream.close();
}

void removeIfThere(const kx::FileItem& item)
{
    kx::FileItem copy = item;
    if (copy.exists())
        copy.remove();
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
    const kx::FileItem folder = Tarnkit::folderCaches(ignored);
    if (folder.isNull())
        return data;
    const kx::FileItem input = folder.child(QStringLiteral("in.png"));
    const kx::FileItem output = folder.child(QStringLiteral("out.png"));
    writeScratchInput(input, data.toByteArray());
    // A result left by an earlier run must never be taken for this one's.
    removeIfThere(output);

    const kx::ShellResult run = runShrinkingTool(input, output);
    kx::MemoryBlock result = data;
    if (run.exitCode != 0) {
        Tarnkit::log(QStringLiteral("icnsObject.compressPNGData failed to compress PNG: ") + run.output);
    } else {
        kx::BinaryStream stream = kx::BinaryStream::open(output);
        result = kx::MemoryBlock::fromBytes(stream.read(stream.length()));
        stream.close();
    }
    removeIfThere(input);
    removeIfThere(output);
    return result;
}

kx::FileItem icnsObject::saveAndCompressPNGData(const kx::MemoryBlock& data, QString& error)
{
    const kx::FileItem folder = Tarnkit::folderCaches(error);
    if (folder.isNull())
        return {};
    const kx::FileItem input = folder.child(QStringLiteral("in.png"));
    const kx::FileItem output = folder.child(QStringLiteral("out.png"));
    try {
        writeScratchInput(input, data.toByteArray());
    } catch (const kx::IOException& failure) {
        error = Tarnkit::IOExceptionMessageMake(failure, input);
        return {};
    }
    removeIfThere(output);

    const kx::ShellResult run = runShrinkingTool(input, output);
    removeIfThere(input);
    if (run.exitCode != 0) {
        removeIfThere(output);
        error = QStringLiteral("pngquant failed (%1): ").arg(run.exitCode) + run.output.trimmed();
        return {};
    }
    return output;
}

bool icnsObject::needsToCompressPNG() const
{
    for (const auto& element : elements) {
        if (!element->data && element->dataFormat() == icnsElement::formatValues::png)
            return true;
    }
    return false;
}
