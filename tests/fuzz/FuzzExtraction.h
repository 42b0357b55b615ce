// The place an extraction fuzz target unpacks into: a fresh destination four
// folders down a fresh work folder, so "../" up to four times still lands in
// the work folder, beside a victim folder that the destination holds a link
// to, and the shared absolute victim folder that the hostile archives of the
// seeds name. check() fails the input when anything outside the destination
// changed, or anything in it carries a set-id bit; unchanged() when the
// destination is not as it was (for extractions that are all or nothing).
#pragma once

#include "tests/fuzz/FuzzHome.h"
#include "tests/fuzz/FuzzTree.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace kxfuzz {

// The absolute victim of the seeds' hostile archives (make-reader-seeds.py).
inline QString absoluteVictim()
{
    return QDir::tempPath() + QStringLiteral("/kx-fuzz-victim");
}

class ExtractionPlace {
public:
    ExtractionPlace()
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
        m_outside = treeListing(work, destination);
        m_absolute = treeListing(absoluteVictim());
        m_inside = treeListing(destination);
    }

    void check() const
    {
        if (treeListing(work, destination) != m_outside || treeListing(absoluteVictim()) != m_absolute
            || holdsSetIdBits(destination))
            std::abort();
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

    QStringList m_outside;
    QStringList m_absolute;
    QStringList m_inside;
};

} // namespace kxfuzz
