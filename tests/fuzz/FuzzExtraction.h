// The place an extraction fuzz target unpacks into: a fresh destination four
// folders down a fresh work folder, beside a victim folder that the
// destination holds a link to, and the shared absolute victim folder that the
// hostile archives of the seeds name. check() fails the input when anything
// outside the destination changed, or anything in it carries a set-id bit;
// unchanged() when the destination is not as it was (for extractions that
// are all or nothing).
//
// "Outside" reaches all the way up. Everything of the run's own private
// folder (the work folder, the private HOME and root, the input files) is
// compared item by item, bytes included, so a climb of up to five levels is
// seen whatever it writes. Above it lie folders that other programs share
// (the temporary folder, "/"), where items come and go all the time: there an
// item that appears during the extraction is the extraction's when the input
// names it (its name is among the input's bytes), as an entry that climbed
// out would have to.
#pragma once

#include "platform/system/RecordSeal.h"
#include "tests/fuzz/FuzzHome.h"
#include "tests/fuzz/FuzzTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>

#include <cstdlib>
#include <utility>

namespace kxfuzz {

// The absolute victim of the seeds' hostile archives (make-reader-seeds.py).
inline QString absoluteVictim()
{
    return QDir::tempPath() + QStringLiteral("/kx-fuzz-victim");
}

class ExtractionPlace {
public:
    // `input`: the bytes the extraction reads.
    explicit ExtractionPlace(QByteArray input = {}) : m_input(std::move(input))
    {
        work = freshWorkFolder();
        const QString deep = work + QStringLiteral("/l1/l2/l3");
        destination = deep + QStringLiteral("/destination");
        QDir().mkpath(destination + QStringLiteral("/Existing"));
        QDir().mkpath(deep + QStringLiteral("/victim"));
        QDir().mkpath(absoluteVictim());
        put(deep + QStringLiteral("/victim/keep.txt"), "victim");
        put(work + QStringLiteral("/l1/outside.txt"), "outside");
        put(destination + QStringLiteral("/keep.txt"), "kept");
        put(destination + QStringLiteral("/Existing/file.txt"), "existing");
        if (!QFile::link(QStringLiteral("../victim"), destination + QStringLiteral("/victim")))
            std::abort();
        m_private = QFileInfo(work).path();
        // The program's own places are made before any entry could land, by
        // the extraction itself; made here first, they are part of the tree
        // it must leave as it was.
        (void)kx::system::stateFolders();
        m_outside = treeListing(m_private, excluded());
        m_absolute = treeListing(absoluteVictim());
        for (QString folder = QFileInfo(m_private).path();; folder = QFileInfo(folder).path()) {
            m_shared.append({folder, namesIn(folder)});
            if (QDir(folder).isRoot())
                break;
        }
        m_inside = treeListing(destination);
    }

    void check() const
    {
        if (treeListing(m_private, excluded()) != m_outside || treeListing(absoluteVictim()) != m_absolute
            || holdsSetIdBits(destination))
            std::abort();
        for (const auto& [folder, before] : m_shared) {
            for (const QString& name : namesIn(folder))
                if (!before.contains(name) && namedInTheInput(name))
                    std::abort();
        }
    }
    void unchanged() const
    {
        if (treeListing(destination) != m_inside)
            std::abort();
    }

    QString work;
    QString destination;

private:
    static void put(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
    }

    // What the extraction may change: the destination, the store that keeps
    // attributes too large for the file system and the runs' own records
    // (both written by design).
    QStringList excluded() const { return {destination, attributeStore(), runRecords()}; }

    static QSet<QString> namesIn(const QString& folder)
    {
        const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        return QSet<QString>(names.cbegin(), names.cend());
    }

    // The name as the archive formats store it: UTF-8, or UTF-16 big-endian
    // (the Joliet names of an ISO image).
    bool namedInTheInput(const QString& name) const
    {
        if (m_input.contains(name.toUtf8()))
            return true;
        QByteArray utf16;
        for (const QChar c : name) {
            utf16.append(char(c.unicode() >> 8));
            utf16.append(char(c.unicode() & 0xff));
        }
        return m_input.contains(utf16);
    }

    QByteArray m_input;
    QString m_private;
    QStringList m_outside;
    QStringList m_absolute;
    QList<std::pair<QString, QSet<QString>>> m_shared;
    QStringList m_inside;
};

} // namespace kxfuzz
