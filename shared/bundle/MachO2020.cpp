#include "shared/bundle/MachO2020.h"

#include "platform/core/RuntimeException.h"
#include "shared/kit/IOExceptionMessage.h"
#include "shared/bundle/MachOBytes.h"
#include "shared/bundle/MachOChecks.h"
#include "shared/bundle/machoSlice.h"
#include "shared/kit/LetterCase.h"

namespace {

bool magicIs(const QString& magic, std::initializer_list<const char*> texts)
{
    for (const char* text : texts)
        if (Tarnkit::sameText(magic, QString::fromLatin1(text)))
            return true;
    return false;
}

// What one read of a file takes in: enough for the headers and load commands
// of most slices (and a fat table with the first slice behind it).
constexpr quint64 kReadAhead = 64 * 1024;

QString unknownFormat(const QString& magic)
{
    return QStringLiteral("This is not a known Mach-O file, unknown format \"") + magic + QStringLiteral("\".");
}

} // namespace

MachO2020::~MachO2020()
{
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
    m_stream.reset();
}

std::shared_ptr<MachO2020> MachO2020::createWithFile(const kx::FileItem& file, QString& error)
{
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
    if (magicIs(magic, {"CEFAEDFE", "CFFAEDFE", "feedface", "feedfacf"})) {
        const MachOChecks::SliceRange whole{0, m_length};
        if (auto range = MachOChecks::checkSliceRange(1, whole, m_length, 0, {}); !range)
            return range;
        if (auto contents = MachOChecks::checkSliceContents(*this, 1, whole); !contents)
            return contents;
        auto slice = std::make_shared<machoSlice>();
        slice->chunkOffset = 0;
        slice->sliceSize = quint32(m_length);
        slicesAdd(slice);
        slice->readHeader();
        return {};
    }
    if (magicIs(magic, {"cafebabe", "bebafeca"}))
        return splitFat(false);
    if (fat64Allowed && magicIs(magic, {"cafebabf", "bfbafeca"}))
        return splitFat(true);
    if (magicIs(magic, {"4A6F7921"}))
        return kx::unexpected(QStringLiteral("This is a PEFF file, not a Mach-O file."));
    return kx::unexpected(unknownFormat(magic));
}

// The table is big-endian whichever of the two magics the file has.
kx::Expected<void> MachO2020::splitFat(bool fat64)
{
    const quint64 entrySize = fat64 ? 32 : 20;
    const quint64 count = MachOBytes::value<quint32>(readAt(4, 4), 0, false);
    if (auto fits = MachOChecks::checkFatEntryCount(count, entrySize, m_length); !fits)
        return fits;
    const quint64 tableEnd = 8 + count * entrySize;
    const QByteArray table = readAt(8, count * entrySize);
    QList<MachOChecks::SliceRange> ranges;
    QList<std::shared_ptr<machoSlice>> made;
    for (quint64 i = 0; i < count; ++i) {
        const quint64 at = i * entrySize;
        auto slice = std::make_shared<machoSlice>();
        slice->CPUType = MachOBytes::value<quint32>(table, at, false);
        slice->CPUSubType = MachOBytes::value<quint32>(table, at + 4, false);
        MachOChecks::SliceRange range;
        if (fat64) {
            range.offset = MachOBytes::value<quint64>(table, at + 8, false);
            range.size = MachOBytes::value<quint64>(table, at + 16, false);
            slice->sliceAlignment = MachOBytes::value<quint32>(table, at + 24, false);
        } else {
            range.offset = MachOBytes::value<quint32>(table, at + 8, false);
            range.size = MachOBytes::value<quint32>(table, at + 12, false);
            slice->sliceAlignment = MachOBytes::value<quint32>(table, at + 16, false);
        }
        const int number = int(i + 1);
        if (auto place = MachOChecks::checkSliceRange(number, range, m_length, tableEnd, ranges); !place)
            return place;
        if (auto contents = MachOChecks::checkSliceContents(*this, number, range); !contents)
            return contents;
        slice->chunkOffset = quint32(range.offset);
        slice->sliceSize = quint32(range.size);
        ranges.append(range);
        made.append(slice);
    }
    for (const auto& slice : made)
        slicesAdd(slice);
    sliceMapEnd = tableEnd;
    return {};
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
    // The writable stream is opened before the reading one is let go, so a
    // refusal leaves the container readable.
    try {
        kx::BinaryStream writable = kx::BinaryStream::open(folderitem, true);
        closeStream();
        m_stream.emplace(std::move(writable));
        m_length = quint64(m_stream->length());
    } catch (const kx::IOException& failure) {
        error = Tarnkit::IOExceptionMessageMake(failure, folderitem);
        return false;
    }
    m_editMode = true;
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
    if (!m_stream || position >= m_length || count == 0)
        return {};
    count = std::min(count, m_length - position);
    // Small reads from a file come from a window read ahead of them, which holds
    // a slice's header and load commands in one go; bytes in memory and large
    // reads are taken directly, and edits bypass the window.
    if (!folderitem.isNull() && !m_editMode && count <= kReadAhead) {
        const quint64 windowEnd = m_windowStart + quint64(m_window.size());
        if (position < m_windowStart || position + count > windowEnd) {
            m_stream->setPosition(qint64(position));
            m_window = m_stream->read(qint64(std::min(kReadAhead, m_length - position)));
            m_windowStart = position;
        }
        return m_window.mid(qsizetype(position - m_windowStart), qsizetype(count));
    }
    m_stream->setPosition(qint64(position));
    return m_stream->read(qint64(count));
}

kx::Expected<void> MachO2020::writeAt(quint64 position, const QByteArray& bytes)
{
    if (!m_editMode || !m_stream)
        return kx::unexpected(QStringLiteral("File is not editable"));
    const quint64 count = quint64(bytes.size());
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
