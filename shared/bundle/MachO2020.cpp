/*
 * Opens a Mach-O file or a block of memory, splits it into slices and serves reads and writes by
 * position. Both factories set the stream and its length before they call split(), which reads
 * back through readAt() and so depends on both. edit() later swaps the reading stream for a
 * writable one; from then on readAt() passes the window by and writeAt() accepts bytes. Once
 * closeStream() has run, readAt() returns nothing and writeAt() refuses.
 */
#include "shared/bundle/MachO2020.h"

#include "platform/core/RuntimeException.h"
#include "shared/kit/IOExceptionMessage.h"
#include "platform/macho/MachOBytes.h"
#include "platform/macho/MachOReader.h"
#include "shared/bundle/machoSlice.h"
#include "shared/kit/LetterCase.h"

namespace {

// A magic cut short by data of fewer than four bytes matches none of the eight-digit spellings
// asked for here.
bool magicIs(const QString& magic, std::initializer_list<const char*> texts)
{
    for (const char* text : texts)
        if (Tarnkit::sameText(magic, QString::fromLatin1(text)))
            return true;
    return false;
}

} // namespace

MachO2020::~MachO2020()
{
    // Closed here rather than by the member's own destruction, so that an I/O failure is caught
    // and cannot leave the destructor.
    closeStream();
}

void MachO2020::closeStream()
{
    if (!m_stream)
        return;
    try {
        m_stream->close();
    } catch (const kx::IOException&) {
        // A failed final flush cannot be reported from here; the writes
        // themselves were flushed and checked as they were made.
    }
    // Reset even after a failed close, so a second call finds no stream and returns: a factory
    // that fails calls this, and the destructor calls it again.
    m_stream.reset();
}

std::shared_ptr<MachO2020> MachO2020::createWithFile(const kx::FileItem& file, QString& error)
{
    // Owned by a shared_ptr before split() runs, because slicesAdd() calls shared_from_this(),
    // which throws without an owner. The private constructor rules out std::make_shared.
    std::shared_ptr<MachO2020> container(new MachO2020);
    container->folderitem = file;
    try {
        container->m_stream.emplace(kx::BinaryStream::open(file));
        container->m_length = quint64(container->m_stream->length());
    } catch (const kx::IOException& failure) {
        error = Tarnkit::IOExceptionMessageMake(failure, file);
        return nullptr;
    }
    if (auto split = container->split(true); !split) {
        error = split.error();
        container->closeStream();
        return nullptr;
    }
    return container;
}

std::shared_ptr<MachO2020> MachO2020::createWithData(const kx::MemoryBlock& block, QString& error)
{
    std::shared_ptr<MachO2020> container(new MachO2020);
    container->m_data = block;
    // folderitem stays null for bytes in memory; that is what sends readAt() straight to the
    // stream and makes edit() refuse.
    container->m_stream.emplace(block);
    container->m_length = quint64(container->m_stream->length());
    if (auto split = container->split(false); !split) {
        error = split.error();
        container->closeStream();
        return nullptr;
    }
    return container;
}

kx::Expected<void> MachO2020::split(bool fat64Allowed)
{
    magic = MachOBytes::hexText(readAt(0, 4));
    auto image = kx::macho::read(*this, fat64Allowed);
    if (!image)
        return kx::unexpected(image.error());
    if (!image->universal()) {
        auto slice = std::make_shared<machoSlice>();
        // A thin file is one slice over the whole data. It is given its container before
        // readHeader(), which has to read through it.
        slice->chunkOffset = 0;
        slice->sliceSize = quint32(m_length);
        slicesAdd(slice);
        slice->readHeader();
        return {};
    }
    // Slices of a universal file read their own header on first use; until
    // then they know what the fat table says of them.
    for (const kx::macho::Slice& checked : image->slices) {
        auto slice = std::make_shared<machoSlice>();
        slice->CPUType = checked.entry.cpuType;
        slice->CPUSubType = checked.entry.cpuSubtype;
        slice->sliceAlignment = checked.entry.align;
        slice->chunkOffset = quint32(checked.offset);
        slice->sliceSize = quint32(checked.size);
        slicesAdd(slice);
    }
    sliceMapEnd = image->tableEnd;
    return {};
}

QStringList MachO2020::runPaths() const
{
    constexpr quint32 kRunPath = 0x8000001C; // LC_RPATH
    QStringList found;
    for (const auto& slice : slices) {
        for (const machoSlice::loadcommand& command : slice->loadCommands()) {
            if (command.cmd != kRunPath)
                continue;
            const QString runPath = slice->extractFormattedData(command);
            // The first find keeps its place: slices naming A, B and then B, C give A, B, C.
            if (!found.contains(runPath))
                found.append(runPath);
        }
    }
    return found;
}

void MachO2020::slicesAdd(const std::shared_ptr<machoSlice>& slice)
{
    slices.append(slice);
    slice->setMachO(shared_from_this());
}

bool MachO2020::edit(QString& error)
{
    if (m_editMode)
        return true;
    if (folderitem.isNull()) {
        error = QStringLiteral("There is no file to edit.");
        return false;
    }
    // Only beneath a folder the caller holds, never by the path it was read at.
    if (!m_editOpener) {
        error = QStringLiteral("The file \"%1\" is edited only beneath a folder that is held, and none was given.")
                    .arg(folderitem.nativePath());
        return false;
    }
    // The writable stream is opened before the reading one is let go, so a
    // refusal leaves the container readable.
    kx::Expected<kx::BinaryStream> opened = m_editOpener();
    if (!opened) {
        error = opened.error();
        return false;
    }
    closeStream();
    m_stream.emplace(std::move(*opened));
    // Measured again from the new stream, since readAt() and writeAt() check their ranges against
    // this length.
    m_length = quint64(m_stream->length());
    m_editMode = true;
    // The window's bytes would be stale after the first write, and nothing reads them in edit
    // mode.
    m_window.clear();
    return true;
}

bool MachO2020::isUniversal() const
{
    return magicIs(magic, {"cafebabe", "cafebabf", "bebafeca", "bfbafeca"});
}

QString MachO2020::formatDisplayName() const
{
    QString width = QStringLiteral("??");
    if (magicIs(magic, {"feedfacf", "CFFAEDFE", "cafebabf", "bfbafeca"}))
        width = QStringLiteral("64");
    else if (magicIs(magic, {"feedface", "CEFAEDFE", "cafebabe", "bebafeca"}))
        width = QStringLiteral("32");
    QString order = QStringLiteral("Unknown");
    if (magicIs(magic, {"feedface", "feedfacf", "cafebabe", "cafebabf"}))
        order = QStringLiteral("Big");
    else if (magicIs(magic, {"CEFAEDFE", "CFFAEDFE", "bebafeca", "bfbafeca"}))
        order = QStringLiteral("Little");
    return (isUniversal() ? QStringLiteral("Universal Binary ") : QString()) + width + QStringLiteral("-bit ") + order
           + QStringLiteral(" Endian (") + magic + QStringLiteral(")");
}

QByteArray MachO2020::readAt(quint64 position, quint64 count) const
{
    const auto direct = [this](quint64 at, quint64 n) {
        m_stream->setPosition(qint64(at));
        return m_stream->read(qint64(n));
    };
    // Refusing a position at or past the end also keeps the unsigned m_length - position below
    // from wrapping. With 100 bytes, a read of 20 at 90 gives 10, and one at 100 gives none.
    if (!m_stream || position >= m_length || count == 0)
        return {};
    // Small reads from a file come through the reader's window, which holds a
    // slice's header and load commands in one go; bytes in memory are taken
    // directly, and edits bypass the window.
    if (!folderitem.isNull() && !m_editMode)
        return kx::macho::readThroughWindow(m_window, m_windowStart, m_length, position, count, direct);
    return direct(position, std::min(count, m_length - position));
}

kx::Expected<void> MachO2020::writeAt(quint64 position, const QByteArray& bytes)
{
    if (!m_editMode || !m_stream)
        return kx::unexpected(QStringLiteral("File is not editable"));
    const quint64 count = quint64(bytes.size());
    // Compared by subtraction, since position + count could overflow. In 100 bytes, 4 bytes at 96
    // fit and 5 are refused, so a write never lengthens the file and m_length stays right.
    if (position > m_length || count > m_length - position)
        return kx::unexpected(QStringLiteral("The command lies outside the file"));
    try {
        m_stream->setPosition(qint64(position));
        m_stream->write(bytes);
        m_stream->flush();
    } catch (const kx::IOException& failure) {
        return kx::unexpected(Tarnkit::IOExceptionMessageMake(failure, folderitem));
    }
    return {};
}
