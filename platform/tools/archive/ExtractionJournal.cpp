#include "platform/tools/archive/ExtractionJournal.h"

#include <QList>

#include <utility>

namespace kx::archive {

namespace {

QByteArray encoded(const QString& name) { return name.toUtf8().toPercentEncoding(); }

QString decoded(const QByteArray& field) { return QString::fromUtf8(QByteArray::fromPercentEncoding(field)); }

} // namespace

const QString& ExtractionJournal::fileName()
{
    static const QString name = QStringLiteral("journal");
    return name;
}

Expected<ExtractionJournal> ExtractionJournal::create(BeneathRoot& holder)
{
    auto file = holder.createFile(fileName(), 0600);
    if (!file)
        return unexpected(file.error());
    return ExtractionJournal(std::move(*file));
}

// Each line reaches the kernel before the step it records is made: a process
// killed at any point leaves a journal that holds every step it began.
Expected<void> ExtractionJournal::write(const QByteArray& line)
{
    if (m_file->write(line + '\n') != line.size() + 1 || !m_file->flush())
        return unexpected(QStringLiteral("the record of the extraction cannot be written: %1").arg(m_file->errorString()));
    return {};
}

Expected<void> ExtractionJournal::aside(const QString& name, qsizetype number)
{
    return write("aside " + encoded(name) + ' ' + QByteArray::number(number));
}

Expected<void> ExtractionJournal::in(const QString& name, const BeneathRoot::Identity& identity)
{
    return write("in " + encoded(name) + ' ' + QByteArray::number(quint64(identity.device)) + ' '
                 + QByteArray::number(quint64(identity.inode)));
}

Expected<void> ExtractionJournal::mode(const QString& name, const BeneathRoot::Status& before)
{
    return write("mode " + encoded(name) + ' ' + QByteArray::number(uint(before.mode), 8) + ' '
                 + QByteArray::number(qint64(before.modified)) + ' ' + QByteArray::number(qint64(before.modifiedNanoseconds)));
}

Expected<void> ExtractionJournal::ended() { return write("ended"); }

QStringList ExtractionJournal::undo(BeneathRoot& destination, BeneathRoot& holder, BeneathRoot& entries)
{
    QFile file(holder.heldPath() + QLatin1Char('/') + fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QList<QByteArray>> steps;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // A line cut short by the kill was never acted on.
        if (!line.endsWith('\n'))
            break;
        QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.first() == "ended")
            return {};
        steps.append(std::move(fields));
    }
    QStringList failures;
    for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
        const QList<QByteArray>& step = *it;
        if (step.size() < 3)
            continue;
        const QString name = decoded(step[1]);
        if (step[0] == "mode" && step.size() == 5) {
            if (destination.kindOf(name) != BeneathRoot::Kind::Folder)
                continue;
            auto set = destination.setMode(name, mode_t(step[2].toUInt(nullptr, 8)));
            if (set)
                set = destination.setModified(name, step[3].toLongLong(), long(step[4].toLongLong()));
            if (!set)
                failures << set.error();
        } else if (step[0] == "in" && step.size() == 4) {
            const auto there = destination.identityOf(name);
            const BeneathRoot::Identity movedIn{dev_t(step[2].toULongLong()), ino_t(step[3].toULongLong())};
            // Not moved in yet, or replaced by something else since: not ours to take.
            if (!there || !(*there == movedIn))
                continue;
            if (auto back = destination.moveTo(name, entries, name); !back)
                failures << back.error();
        } else if (step[0] == "aside") {
            const QString kept = kReplacedFolder + QLatin1Char('/') + QString::fromLatin1(step[2]);
            if (holder.kindOf(kept) == BeneathRoot::Kind::None)
                continue;
            if (auto back = holder.moveTo(kept, destination, name); !back)
                failures << back.error();
        }
    }
    return failures;
}

} // namespace kx::archive
