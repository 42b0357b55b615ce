#include "app/tools/icons/icnsObject.h"

#include "shared/kit/AtomicSave.h"
#include "shared/kit/IOExceptionMessage.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"

#include "platform/core/RuntimeException.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Blocks without a picture, kept as they are; the table of contents is
// rebuilt by every write, so the one read is dropped.
bool isKeptBlock(const QByteArray& type)
{
    return type == "name" || type == "icnV" || type == "info";
}

// Every length and total in the file is four bytes, most significant first.
void appendBigEndian32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Each line the reader logs goes to the log, and to `logged` when given.
void logLine(const QString& line, QStringList* logged)
{
    Tarnkit::log(line);
    if (logged)
        logged->append(line);
}

// A mask block as read: its type and bytes, and its place among the kept
// blocks, where it stays when no element takes it.
struct MaskBlock {
    QByteArray type;
    QByteArray body;
    qsizetype kept;
};

// What a whole block of the file becomes: the table of contents is dropped,
// a block without a picture is kept as it came, a mask waits in `masks` for
// its element, and any other block is an element.
void takeBlock(icnsObject& icon, const QByteArray& type, const QByteArray& body, QList<MaskBlock>& masks,
               const QString& caller, QStringList* logged)
{
    if (type == "TOC ")
        return;
    if (isKeptBlock(type)) {
        icon.keptBlocks.append({type, body});
        return;
    }
    if (type.endsWith("8mk")) {
        masks.append({type, body, icon.keptBlocks.size()});
        icon.keptBlocks.append({type, body});
        logLine(caller + QStringLiteral(" mask \"%1\".").arg(QString::fromLatin1(type)), logged);
        return;
    }
    auto element = std::make_shared<icnsElement>();
    element->setIdentifier(QString::fromLatin1(type));
    element->data = kx::MemoryBlock::fromBytes(body);
    icon.elements.append(element);
}

// Each element that names a mask gets its bytes, when the file held it: the
// n-th block of a mask type goes with the n-th element naming it, so a file
// with two masks of one type keeps both. An element past the blocks of its
// type decodes with the last of them and does not write it again; a block
// past the elements of its type stays a block of its own.
void attachMasks(icnsObject& icon, const QList<MaskBlock>& masks)
{
    QHash<QByteArray, QList<qsizetype>> byType;
    for (qsizetype i = 0; i < masks.size(); ++i)
        byType[masks[i].type].append(i);
    QHash<QByteArray, qsizetype> given;
    QList<qsizetype> taken;
    for (const auto& element : std::as_const(icon.elements)) {
        if (element->maskIdentifier.isEmpty())
            continue;
        const QByteArray type = element->maskIdentifier.toLatin1();
        const auto found = byType.constFind(type);
        if (found == byType.constEnd())
            continue;
        qsizetype& n = given[type];
        if (n < found->size()) {
            const MaskBlock& mask = masks[found->at(n++)];
            element->maskData = kx::MemoryBlock::fromBytes(mask.body);
            taken.append(mask.kept);
        } else {
            element->maskData = kx::MemoryBlock::fromBytes(masks[found->last()].body);
            element->sharedMask = true;
        }
    }
    std::sort(taken.begin(), taken.end());
    for (auto it = taken.crbegin(); it != taken.crend(); ++it)
        icon.keptBlocks.removeAt(*it);
}

} // namespace

std::shared_ptr<icnsObject> icnsObject::readBytes(const QByteArray& bytes, QString& error, const QString& caller,
                                                  QStringList* logged)
{
    const qsizetype size = bytes.size();
    if (size < 4 || !bytes.startsWith("icns")) {
        error = QStringLiteral("This is not a ICNS file.");
        return nullptr;
    }
    auto icon = std::make_shared<icnsObject>();
    // A header cut short reads as much of the total as is there.
    quint32 total = 0;
    for (qsizetype i = 4; i < 8; ++i)
        total = (total << 8) | (i < size ? quint8(bytes[i]) : 0);
    if (size < 8 || qint64(total) != qint64(size))
        logLine(caller + QStringLiteral(" file lengths do not match, procedding with caution."), logged);
    // The bytes the walk leaves unread from `from` to the end of the data.
    const auto unread = [&icon, size](qint64 from, const QByteArray& type) {
        if (from < size && icon->unreadBytes == 0) {
            icon->unreadBytes = size - from;
            icon->unreadFrom = QString::fromLatin1(type);
        }
    };

    QList<MaskBlock> masks;
    // The first damage is the one named.
    auto damaged = [&error, named = false](const QString& text) mutable {
        if (!named)
            error = text;
        named = true;
    };
    // A header whose total is not the file's size: told as such, not as a
    // damaged block, where the total is what stops the walk.
    const QString wrongTotal = QStringLiteral("The header gives the icon's length as %1 bytes, but the file is %2 bytes long.")
                                   .arg(total)
                                   .arg(size);
    // Positions are 64-bit so that a length near 2 GB cannot wrap; every pass
    // moves at least 8 bytes forward, so the walk ends.
    qint64 pos = 8;
    do {
        if (size >= 8 && pos >= size && qint64(total) > qint64(size)) {
            damaged(wrongTotal);
            break;
        }
        if (pos + 8 > size) {
            const QByteArray partial = pos < size ? bytes.mid(pos, std::min<qint64>(4, size - pos)) : QByteArray();
            damaged(QStringLiteral("Block \"%1\" is corrupted.").arg(QString::fromLatin1(partial)));
            unread(pos, partial);
            break;
        }
        const QByteArray type = bytes.mid(pos, 4);
        const qint32 length = qFromBigEndian<qint32>(bytes.constData() + pos + 4);
        const qint64 n = qint64(length) - 8;
        const qint64 p = pos + 8;
        pos = p;
        if (length > 8 && p + n > qint64(total) && p + n <= qint64(size)) {
            // The block is whole in the file; the total ends inside it.
            damaged(wrongTotal);
            unread(pos - 8, QByteArray());
            break;
        }
        if (length <= 8 || p + n > qint64(total)) {
            damaged(QStringLiteral("Block \"%1\" is corrupted.").arg(QString::fromLatin1(type)));
            // An empty block (length 8) is followed by the next header. Any
            // other bad length leaves the next block's place unknown: what
            // follows is this block's data, and read as headers it would make
            // elements out of noise that a save then writes as if real.
            if (length == 8) {
                // Its type is all it holds, and it goes back as it came.
                if (type != "TOC ")
                    icon->keptBlocks.append({type, QByteArray()});
                continue;
            }
            unread(pos - 8, type);
            break;
        }
        if (p + n > qint64(size)) {
            // A cut file: the block's bytes that are there would decode to
            // garbage and be written back as if whole, so it is left out.
            damaged(QStringLiteral("Block \"%1\" is cut short: %2 of its %3 data bytes are in the file.")
                        .arg(QString::fromLatin1(type))
                        .arg(qint64(size) - p)
                        .arg(n));
            unread(pos - 8, type);
            break;
        }
        takeBlock(*icon, type, bytes.mid(p, n), masks, caller, logged);
        pos = p + n;
    } while (quint64(pos) < quint64(total));
    // Bytes past the stated total are ignored, like those past a damaged block.
    if (icon->unreadBytes == 0 && qint64(total) < size && pos >= qint64(total))
        unread(pos, QByteArray());

    attachMasks(*icon, masks);
    if (icon->unreadBytes == 0 && error.isEmpty())
        icon->fileBytes = bytes;
    return icon;
}

std::shared_ptr<icnsObject> icnsObject::openICNSFile(const kx::FileItem& file, QString& error)
{
    if (!file.isReadable()) {
        error = QStringLiteral("Security prevents us from reading \"%1\".").arg(file.name());
        return nullptr;
    }
    QFile in(file.nativePath());
    if (!in.open(QIODevice::ReadOnly)) {
        error = Tarnkit::IOExceptionMessageMake(kx::IOException(in.errorString(), int(in.error())), file);
        return nullptr;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        error = Tarnkit::IOExceptionMessageMake(kx::IOException(in.errorString(), int(in.error())), file);
        return nullptr;
    }
    return openICNSBytes(bytes, error);
}

void icnsObject::warnOfDamage(const kx::FileItem& file, const QString& error, const QString& location)
{
    if (error.isEmpty())
        return;
    Tarnkit::msgBoxError(QStringLiteral("The icon file \"%1\" is damaged.").arg(file.displayName()),
                         error + QStringLiteral(" Only the elements that could be read are shown, and only they will be saved; "
                                                "saving over the file asks first."),
                         location);
}

std::shared_ptr<icnsObject> icnsObject::openICNSBytes(const QByteArray& bytes, QString& error, QStringList* logged)
{
    return readBytes(bytes, error, QStringLiteral("icnsObject.openICNSFile"), logged);
}

std::shared_ptr<icnsObject> icnsObject::createFromData(const kx::MemoryBlock& data, QString& error)
{
    if (!data)
        throw kx::NilObjectException("icnsObject.createFromData: no data");
    return readBytes(data.toByteArray(), error, QStringLiteral("icnsObject.createFromData"));
}

kx::MemoryBlock icnsObject::createICNSData()
{
    struct Entry {
        QByteArray type;
        QByteArray data;
        qint64 key;
    };
    QList<Entry> entries;
    // Every element goes into the file, two of one type as two blocks: the
    // person removes what is not to be kept. A mask read for several
    // elements is written once, with the first of them the file still has.
    QSet<QString> masksWritten;
    QList<QPair<std::shared_ptr<icnsElement>, qint64>> sharing;
    const auto addElement = [&entries, &masksWritten, &sharing](const std::shared_ptr<icnsElement>& element, qint64 key) {
        entries.append({element->identifier().toLatin1(), element->data.toByteArray(), key});
        if (!element->maskData)
            return;
        if (element->sharedMask) {
            sharing.append({element, key});
            return;
        }
        masksWritten.insert(element->maskIdentifier);
        entries.append({element->maskIdentifier.toLatin1(), element->maskData.toByteArray(), key});
    };
    for (const auto& element : std::as_const(elements)) {
        if (!element)
            continue;
        if (!element->image) {
            // An element without a picture is one this program could not
            // decode (a PNG or JPEG 2000 it cannot read, a type it does not
            // know): it goes back byte for byte, as it came, with its mask.
            if (!element->data)
                continue;
            addElement(element, 1024 - qint64(icnsElement::decodeSize(element->identifier())));
            continue;
        }
        if (!element->data) {
            element->imageToData();
            if (element->dataFormat() == icnsElement::formatValues::png)
                element->data = compressPNGData(element->data);
        }
        addElement(element, 1024 - qint64(element->image->width()));
    }
    for (const auto& [element, key] : std::as_const(sharing))
        if (!masksWritten.contains(element->maskIdentifier)) {
            masksWritten.insert(element->maskIdentifier);
            entries.append({element->maskIdentifier.toLatin1(), element->maskData.toByteArray(), key});
        }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    // In file order, as they came, after the pictures.
    for (const auto& [type, body] : std::as_const(keptBlocks))
        entries.append({type, body, 0});

    // Types are four bytes; anything else is padded or cut so the file stays well formed.
    auto fourCC = [](QByteArray type) { return type.leftJustified(4, ' ', true); };
    const quint32 tocLength = 8 + 8 * quint32(entries.size());
    quint64 total = 8 + quint64(tocLength);
    for (const Entry& entry : std::as_const(entries))
        total += quint64(entry.data.size()) + 8;
    if (total > 0xFFFFFFFFull)
        throw kx::IOException("The icon is too large for an icns file.");

    // Nothing changed: the blocks are the very ones the file holds (its
    // table of contents aside, which is made from them), so the file's own
    // bytes go back, in its order and with its table as it had it or not.
    if (!fileBytes.isEmpty()) {
        QList<QPair<QByteArray, QByteArray>> read, made;
        for (qsizetype at = 8; at + 8 <= fileBytes.size();) {
            const QByteArray type = fileBytes.mid(at, 4);
            const qint64 length = qFromBigEndian<quint32>(fileBytes.constData() + at + 4);
            if (length < 8 || at + length > fileBytes.size())
                break;
            if (type != "TOC ")
                read.append({type, fileBytes.mid(at + 8, qsizetype(length - 8))});
            at += qsizetype(length);
        }
        for (const Entry& entry : std::as_const(entries))
            made.append({fourCC(entry.type), entry.data});
        std::sort(read.begin(), read.end());
        std::sort(made.begin(), made.end());
        if (read == made)
            return kx::MemoryBlock::fromBytes(fileBytes);
    }

    QByteArray out;
    out.reserve(qsizetype(total));
    out.append("icns");
    appendBigEndian32(out, quint32(total));
    out.append("TOC ");
    appendBigEndian32(out, tocLength);
    for (const Entry& entry : std::as_const(entries)) {
        out.append(fourCC(entry.type));
        appendBigEndian32(out, quint32(entry.data.size() + 8));
    }
    for (const Entry& entry : std::as_const(entries)) {
        out.append(fourCC(entry.type));
        appendBigEndian32(out, quint32(entry.data.size() + 8));
        out.append(entry.data);
    }
    return kx::MemoryBlock::fromBytes(out);
}

bool icnsObject::writeToICNSFile(const kx::FileItem& file, QString& error, const QString& location,
                                 Tarnkit::OtherNames otherNames, QStringList* notKept)
{
    Q_UNUSED(location);
    const bool hidden = file.exists() && file.extensionHidden();
    QByteArray bytes;
    try {
        bytes = createICNSData().toByteArray();
    } catch (const kx::IOException& failure) {
        error = Tarnkit::IOExceptionMessageMake(failure, file);
        return false;
    }
    // Written beside the old icon and swapped in whole, so a failed write
    // (a full volume) leaves the icon the user had, and nothing of the new.
    // Its folder is held from here on: the swap and the Finder flag act
    // beneath it, never through a link put on the way meanwhile.
    const kx::Expected<Tarnkit::SavePlace> place = Tarnkit::SavePlace::of(file);
    if (!place) {
        error = place.error();
        return false;
    }
    if (!Tarnkit::atomicSaveBytes(*place, bytes, error, otherNames, notKept))
        return false;
    if (hidden) {
        kx::FileItem written = file;
        written.setExtensionHiddenIn(place->folder->descriptor(), true);
    }
    return true;
}

std::shared_ptr<icnsElement> icnsObject::elementViaIdentifier(const QString& identifier) const
{
    for (const auto& element : elements) {
        if (element->identifier() == identifier)
            return element;
    }
    return nullptr;
}

std::shared_ptr<icnsObject> icnsObject::clone() const
{
    auto copy = std::make_shared<icnsObject>();
    for (const auto& element : elements)
        copy->elements.append(element->clone());
    copy->keptBlocks = keptBlocks;
    copy->fileBytes = fileBytes;
    return copy;
}

void icnsObject::decodeImage(icnsElement& element) const
{
    const QString maskType = icnsElement::bitMaskTypeOf(element.identifier());
    const auto masking = maskType.isEmpty() ? nullptr : elementViaIdentifier(maskType);
    element.dataToImage(masking && masking->data ? masking->data.toByteArray() : QByteArray());
}
