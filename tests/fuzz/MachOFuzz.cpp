// Mach-O files come from the user's applications: any bytes must give a
// container or a reason, never a crash or a hang, and every slice operation on
// a container handed out must stay inside the file, edits included.
#include "shared/bundle/MachO2020.h"
#include "shared/bundle/machoSlice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void exercise(MachO2020& file, bool edit)
{
    QString error;
    if (edit && !file.edit(error))
        return;
    (void)file.formatDisplayName();
    for (const auto& slice : file.slices) {
        (void)slice->architectureCode();
        (void)slice->findCommandByID(0x2A);
        for (const auto& command : slice->loadCommands()) {
            (void)machoSlice::commandDisplayName(command.cmd);
            (void)slice->extractFormattedData(command);
            (void)slice->extractRAWData(command);
            (void)slice->segmentName(command);
            (void)slice->extractOffset(command);
            for (const auto& section : slice->sgementCommandsForLoadCommand(command)) {
                (void)slice->extractRAWData(section);
                (void)slice->extractRAWData(section, command);
            }
            qint64 platform = 0;
            Foundation::NSOperatingSystemVersion minimum, sdk;
            slice->extractMinOSAndSDK(command, platform, minimum, sdk);
            if (edit) {
                (void)slice->replaceMinOSAndSDK(command, platform, {12, 1, 0}, {14, 2, 1}, error);
                (void)slice->replaceCommand(command, kx::MemoryBlock(qsizetype(command.size)), error);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    if (auto memory = MachO2020::createWithData(kx::MemoryBlock::fromBytes(bytes), error))
        exercise(*memory, false);

    // The file path also reads the 64-bit fat table and can edit.
    static const QString path = QDir::tempPath() + QStringLiteral("/kx-macho-fuzz-%1").arg(QCoreApplication::applicationPid());
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(bytes);
    }
    error.clear();
    if (auto file = MachO2020::createWithFile(kx::FileItem(path), error)) {
        exercise(*file, false);
        exercise(*file, true);
    }
    if (QFileInfo(path).size() != qint64(size))
        std::abort();   // an edit wrote outside the file
    QFile::remove(path);
    return 0;
}
