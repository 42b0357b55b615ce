#include "platform/tools/archive/Bom.h"

#include "platform/tools/archive/BigEndian.h"

#include <QHash>
#include <QSet>

#include <array>

namespace kx::archive {

namespace {

constexpr std::uint32_t kLeafSize = 4096;
constexpr int kPairsPerLeaf = 256; // 12 + 8 × 256 bytes, well inside one leaf
constexpr int kHeaderSize = 512;

const std::array<std::uint32_t, 256>& cksumTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

std::uint16_t typeBits(BomEntry::Kind kind)
{
    switch (kind) {
    case BomEntry::Kind::Folder: return 0040000;
    case BomEntry::Kind::Link: return 0120000;
    case BomEntry::Kind::File: break;
    }
    return 0100000;
}

// The blocks of a store, numbered from 1 (block 0 is the null block).
class BlockStore {
public:
    std::uint32_t add(QByteArray block)
    {
        m_blocks.append(std::move(block));
        return std::uint32_t(m_blocks.size());
    }
    void replace(std::uint32_t index, QByteArray block) { m_blocks[qsizetype(index) - 1] = std::move(block); }

    QByteArray store(const QList<std::pair<QByteArray, std::uint32_t>>& variables) const
    {
        QByteArray data(kHeaderSize, '\0');
        QList<std::pair<std::uint32_t, std::uint32_t>> pointers{{0, 0}};
        for (const QByteArray& block : m_blocks) {
            pointers.append({std::uint32_t(data.size()), std::uint32_t(block.size())});
            data.append(block);
        }
        QByteArray index;
        putU32(index, std::uint32_t(pointers.size()));
        for (const auto& [address, length] : pointers) {
            putU32(index, address);
            putU32(index, length);
        }
        putU32(index, 0); // no free blocks
        QByteArray vars;
        putU32(vars, std::uint32_t(variables.size()));
        for (const auto& [name, block] : variables) {
            putU32(vars, block);
            vars.append(char(name.size())).append(name);
        }
        const std::uint32_t indexOffset = std::uint32_t(data.size());
        data.append(index);
        const std::uint32_t varsOffset = std::uint32_t(data.size());
        data.append(vars);
        QByteArray header("BOMStore");
        putU32(header, 1);
        putU32(header, std::uint32_t(m_blocks.size()));
        putU32(header, indexOffset);
        putU32(header, std::uint32_t(index.size()));
        putU32(header, varsOffset);
        putU32(header, std::uint32_t(vars.size()));
        data.replace(0, header.size(), header);
        return data;
    }

private:
    QList<QByteArray> m_blocks;
};

QByteArray treeBlock(std::uint32_t child, std::uint32_t blockSize, std::uint32_t pathCount)
{
    QByteArray tree("tree");
    putU32(tree, 1);
    putU32(tree, child);
    putU32(tree, blockSize);
    putU32(tree, pathCount);
    tree.append('\0');
    return tree;
}

QByteArray pathsBlock(bool leaf, const QList<std::pair<std::uint32_t, std::uint32_t>>& pairs, std::uint32_t forward,
                      std::uint32_t backward)
{
    QByteArray block;
    putU16(block, leaf ? 1 : 0);
    putU16(block, std::uint16_t(pairs.size()));
    putU32(block, forward);
    putU32(block, backward);
    for (const auto& [value, key] : pairs) {
        putU32(block, value);
        putU32(block, key);
    }
    return block;
}

std::uint32_t emptyTree(BlockStore& store, std::uint32_t blockSize)
{
    const std::uint32_t leaf = store.add(pathsBlock(true, {}, 0, 0));
    return store.add(treeBlock(leaf, blockSize, 0));
}

} // namespace

void CksumCrc::add(QByteArrayView bytes)
{
    const auto& table = cksumTable();
    for (const char c : bytes)
        m_crc = (m_crc << 8) ^ table[((m_crc >> 24) ^ std::uint8_t(c)) & 0xFF];
    m_length += std::uint64_t(bytes.size());
}

std::uint32_t CksumCrc::finish() const
{
    const auto& table = cksumTable();
    std::uint32_t crc = m_crc;
    for (std::uint64_t length = m_length; length; length >>= 8)
        crc = (crc << 8) ^ table[((crc >> 24) ^ std::uint8_t(length)) & 0xFF];
    return ~crc;
}

Expected<QByteArray> writeBom(const QList<BomEntry>& entries)
{
    if (entries.isEmpty() || entries.first().path != QLatin1String("."))
        return unexpected(QStringLiteral("the first path of a bill of materials must be \".\""));
    BlockStore store;
    QHash<QString, std::uint32_t> ids;
    QList<std::pair<std::uint32_t, std::uint32_t>> pairs;
    std::uint32_t nextId = 1;
    for (const BomEntry& entry : entries) {
        const qsizetype slash = entry.path.lastIndexOf(QLatin1Char('/'));
        std::uint32_t parent = 0;
        QString name = entry.path;
        if (slash >= 0) {
            const auto found = ids.constFind(entry.path.left(slash));
            if (found == ids.constEnd())
                return unexpected(QStringLiteral("\"%1\" comes before its folder").arg(entry.path));
            parent = *found;
            name = entry.path.mid(slash + 1);
        }
        const std::uint32_t id = nextId++;
        ids.insert(entry.path, id);
        QByteArray facts;
        facts.append(char(entry.kind)).append(char(1));
        putU16(facts, 0); // architecture
        putU16(facts, std::uint16_t(typeBits(entry.kind) | (entry.mode & 07777)));
        putU32(facts, entry.user);
        putU32(facts, entry.group);
        putU32(facts, entry.modified);
        putU32(facts, entry.size);
        facts.append(char(1));
        putU32(facts, entry.checksum);
        if (entry.kind == BomEntry::Kind::Link) {
            const QByteArray target = entry.linkTarget.toUtf8();
            putU32(facts, std::uint32_t(target.size() + 1));
            facts.append(target).append('\0');
        } else {
            putU32(facts, 0);
        }
        const std::uint32_t factsBlock = store.add(facts);
        QByteArray value;
        putU32(value, id);
        putU32(value, factsBlock);
        QByteArray key;
        putU32(key, parent);
        key.append(name.toUtf8()).append('\0');
        pairs.append({store.add(value), store.add(key)});
    }

    // Leaves of at most kPairsPerLeaf pairs, chained both ways; above them,
    // when there is more than one, one node with each leaf's last key.
    const qsizetype leafCount = (pairs.size() + kPairsPerLeaf - 1) / kPairsPerLeaf;
    if (leafCount > 0xFFFF)
        return unexpected(QStringLiteral("too many paths for a bill of materials"));
    QList<std::uint32_t> leaves;
    for (qsizetype i = 0; i < leafCount; ++i)
        leaves.append(store.add(QByteArray()));
    QList<std::pair<std::uint32_t, std::uint32_t>> top;
    for (qsizetype i = 0; i < leafCount; ++i) {
        const auto chunk = pairs.mid(i * kPairsPerLeaf, kPairsPerLeaf);
        store.replace(leaves[i], pathsBlock(true, chunk, i + 1 < leafCount ? leaves[i + 1] : 0, i > 0 ? leaves[i - 1] : 0));
        top.append({leaves[i], chunk.last().second});
    }
    const std::uint32_t root = leafCount == 1 ? leaves.first() : store.add(pathsBlock(false, top, 0, 0));
    const std::uint32_t paths = store.add(treeBlock(root, kLeafSize, std::uint32_t(entries.size())));

    QByteArray info;
    putU32(info, 1);
    putU32(info, std::uint32_t(entries.size()));
    putU32(info, 1);
    for (int i = 0; i < 4; ++i)
        putU32(info, 0);
    const std::uint32_t bomInfo = store.add(info);
    const std::uint32_t hardLinks = emptyTree(store, kLeafSize);
    const std::uint32_t sizes = emptyTree(store, 128);
    QByteArray vIndex;
    putU32(vIndex, 1);
    putU32(vIndex, emptyTree(store, 128));
    putU32(vIndex, 0);
    vIndex.append('\0');
    const std::uint32_t vIndexBlock = store.add(vIndex);
    return store.store({{"BomInfo", bomInfo}, {"Paths", paths}, {"HLIndex", hardLinks}, {"VIndex", vIndexBlock},
                        {"Size64", sizes}});
}

namespace {

class BomReader {
public:
    explicit BomReader(QByteArrayView bytes) : m_bytes(bytes) {}

    Expected<QList<BomEntry>> run()
    {
        if (m_bytes.size() < 32 || m_bytes.first(8) != QByteArrayView("BOMStore"))
            return unexpected(QStringLiteral("not a BOMStore file"));
        if (*readU32(m_bytes, 8) != 1)
            return unexpected(QStringLiteral("BOMStore version %1 is not 1").arg(*readU32(m_bytes, 8)));
        const std::uint32_t indexOffset = *readU32(m_bytes, 16);
        const std::uint32_t indexLength = *readU32(m_bytes, 20);
        const std::uint32_t varsOffset = *readU32(m_bytes, 24);
        const std::uint32_t varsLength = *readU32(m_bytes, 28);
        if (!fits(indexOffset, indexLength, std::uint64_t(m_bytes.size())))
            return unexpected(QStringLiteral("the block table lies outside the file"));
        if (!fits(varsOffset, varsLength, std::uint64_t(m_bytes.size())))
            return unexpected(QStringLiteral("the variables lie outside the file"));
        m_index = m_bytes.sliced(indexOffset, indexLength);
        const auto count = readU32(m_index, 0);
        if (!count || std::uint64_t(*count) * 8 > std::uint64_t(m_index.size()) - 4)
            return unexpected(QStringLiteral("the block table is cut short"));
        m_blockCount = *count;

        const QByteArrayView vars = m_bytes.sliced(varsOffset, varsLength);
        const auto varCount = readU32(vars, 0);
        if (!varCount)
            return unexpected(QStringLiteral("the variables are cut short"));
        std::uint64_t at = 4;
        std::optional<std::uint32_t> pathsTree;
        for (std::uint32_t i = 0; i < *varCount; ++i) {
            const auto block = readU32(vars, at);
            const auto length = readBig(vars, at + 4, 1);
            if (!block || !length || !fits(at + 5, *length, std::uint64_t(vars.size())))
                return unexpected(QStringLiteral("variable %1 is cut short").arg(i));
            if (vars.sliced(qsizetype(at + 5), qsizetype(*length)) == QByteArrayView("Paths"))
                pathsTree = *block;
            at += 5 + *length;
        }
        if (!pathsTree)
            return unexpected(QStringLiteral("no \"Paths\" tree"));
        return readPaths(*pathsTree);
    }

private:
    Expected<QByteArrayView> block(std::uint32_t index)
    {
        if (index == 0 || index >= m_blockCount)
            return unexpected(QStringLiteral("block %1 is not in the block table").arg(index));
        const std::uint32_t address = *readU32(m_index, 4 + std::uint64_t(index) * 8);
        const std::uint32_t length = *readU32(m_index, 8 + std::uint64_t(index) * 8);
        if (!fits(address, length, std::uint64_t(m_bytes.size())))
            return unexpected(QStringLiteral("block %1 lies outside the file").arg(index));
        return m_bytes.sliced(address, length);
    }

    Expected<QList<BomEntry>> readPaths(std::uint32_t treeIndex)
    {
        const auto tree = block(treeIndex);
        if (!tree)
            return unexpected(tree.error());
        if (tree->size() < 21 || tree->first(4) != QByteArrayView("tree"))
            return unexpected(QStringLiteral("the \"Paths\" tree has no tree header"));
        std::uint32_t node = *readU32(*tree, 8);
        // Down the first pointers to the first leaf.
        QSet<std::uint32_t> seen;
        for (;;) {
            if (seen.contains(node))
                return unexpected(QStringLiteral("the \"Paths\" tree loops at block %1").arg(node));
            seen.insert(node);
            const auto paths = block(node);
            if (!paths)
                return unexpected(paths.error());
            const auto isLeaf = readU16(*paths, 0);
            const auto count = readU16(*paths, 2);
            if (!isLeaf || !count)
                return unexpected(QStringLiteral("node %1 is cut short").arg(node));
            if (*isLeaf)
                break;
            const auto first = readU32(*paths, 12);
            if (!first)
                return unexpected(QStringLiteral("node %1 has no pointers").arg(node));
            node = *first;
        }
        QList<BomEntry> entries;
        QHash<std::uint32_t, QString> pathOfId;
        seen.clear();
        while (node != 0) {
            if (seen.contains(node))
                return unexpected(QStringLiteral("the leaves loop at block %1").arg(node));
            seen.insert(node);
            const auto leaf = block(node);
            if (!leaf)
                return unexpected(leaf.error());
            const std::uint16_t count = readU16(*leaf, 2).value_or(0);
            if (!fits(12, std::uint64_t(count) * 8, std::uint64_t(leaf->size())))
                return unexpected(QStringLiteral("leaf %1 is cut short").arg(node));
            for (std::uint16_t i = 0; i < count; ++i) {
                const Expected<bool> added = addPair(*readU32(*leaf, 12 + i * 8u), *readU32(*leaf, 16 + i * 8u), pathOfId, entries);
                if (!added)
                    return unexpected(added.error());
            }
            node = *readU32(*leaf, 4);
        }
        return entries;
    }

    Expected<bool> addPair(std::uint32_t valueIndex, std::uint32_t keyIndex, QHash<std::uint32_t, QString>& pathOfId,
                           QList<BomEntry>& entries)
    {
        const auto value = block(valueIndex);
        const auto key = block(keyIndex);
        if (!value || !key)
            return unexpected(value ? key.error() : value.error());
        const auto id = readU32(*value, 0);
        const auto factsIndex = readU32(*value, 4);
        const auto parent = readU32(*key, 0);
        if (!id || !factsIndex || !parent || key->size() < 5 || key->back() != '\0')
            return unexpected(QStringLiteral("path block %1 or %2 is cut short").arg(valueIndex).arg(keyIndex));
        const QString name = QString::fromUtf8(key->sliced(4, key->size() - 5));
        BomEntry entry;
        if (*parent == 0) {
            entry.path = name;
        } else {
            const auto found = pathOfId.constFind(*parent);
            if (found == pathOfId.constEnd())
                return unexpected(QStringLiteral("\"%1\" names parent %2, which comes nowhere before it").arg(name).arg(*parent));
            entry.path = *found + QLatin1Char('/') + name;
        }
        pathOfId.insert(*id, entry.path);
        const auto facts = block(*factsIndex);
        if (!facts)
            return unexpected(facts.error());
        if (facts->size() < 31)
            return unexpected(QStringLiteral("the facts of \"%1\" are cut short").arg(entry.path));
        const auto type = std::uint8_t((*facts)[0]);
        if (type < 1 || type > 3)
            return unexpected(QStringLiteral("\"%1\" has type %2").arg(entry.path).arg(type));
        entry.kind = BomEntry::Kind(type);
        entry.mode = *readU16(*facts, 4) & 07777;
        entry.user = *readU32(*facts, 6);
        entry.group = *readU32(*facts, 10);
        entry.modified = *readU32(*facts, 14);
        entry.size = *readU32(*facts, 18);
        entry.checksum = *readU32(*facts, 23);
        const std::uint32_t linkLength = *readU32(*facts, 27);
        if (!fits(31, linkLength, std::uint64_t(facts->size())))
            return unexpected(QStringLiteral("the link target of \"%1\" is cut short").arg(entry.path));
        if (linkLength > 0)
            entry.linkTarget = QString::fromUtf8(facts->sliced(31, linkLength - 1));
        entries.append(entry);
        return true;
    }

    QByteArrayView m_bytes;
    QByteArrayView m_index;
    std::uint32_t m_blockCount = 0;
};

} // namespace

Expected<QList<BomEntry>> readBom(QByteArrayView bytes) { return BomReader(bytes).run(); }

} // namespace kx::archive
