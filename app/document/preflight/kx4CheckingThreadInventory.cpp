// The run's bundle inventory: worked out on the checking thread (what to
// list, and below which bundle folder), listed by a main-thread inventory that
// one queued call starts, while the checking thread waits for its completion.
//
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/bundle/gui/halvaneLight.h"

#include "app/core/services/sharedStrings.h"

#include "shared/bundle/MachO2020.h"
#include "shared/bundle/machoSlice.h"
#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/BitMasks.h"

#include "platform/core/RuntimeException.h"

#include <QMetaObject>
#include <QThread>

namespace {

const QString kAssemble = QStringLiteral("kx4CheckingThread.assembleHVL");
const QString kCompleted = QStringLiteral("kx4CheckingThread.hvlCompleted");

// The bundle folder an addition goes to, by its destination; none for a
// destination the wrap cannot place.
QString destinationPrefix(qint64 destination)
{
    switch (destination) {
    case kxdBundleItem::Resources: return QStringLiteral("Contents/Resources/");
    case kxdBundleItem::Contents: return QStringLiteral("Contents/");
    case kxdBundleItem::Helpers: return QStringLiteral("Contents/Helpers/");
    case kxdBundleItem::Frameworks: return QStringLiteral("Contents/Frameworks/");
    case kxdBundleItem::MacOS: return QStringLiteral("Contents/MacOS/");
    case kxdBundleItem::PlugIns: return QStringLiteral("Contents/PlugIns/");
    default: return {};
    }
}

// Internal releases take the App Store's additions.
quint64 channelMask(quint64 channel)
{
    return channel == 8 ? 2 : channel;
}

// The file of an addition, none when it cannot be formed.
kx::FileItem additionFile(const kxdBundleItem& item)
{
    try {
        return item.file();
    } catch (const kx::NilObjectException&) {
        return {};
    }
}

} // namespace

void kx4CheckingThread::assembleHVL()
{
    if (m_hvlGathering)
        return;
    m_hvlGathering = true;
    log(kAssemble, QStringLiteral("Scanning application and components..."));

    const std::shared_ptr<kestrixDocument> doc = document();
    if (!doc || !doc->sourceApp)
        throw kx::NilObjectException(QStringLiteral("kx4CheckingThread.assembleHVL: the document has no source application"));
    const kx::FileItem source = doc->sourceApp->file();
    if (source.isNull())
        throw kx::NilObjectException(QStringLiteral("kx4CheckingThread.assembleHVL: the source application has no file"));
    QList<QPair<kx::FileItem, QString>> reads{{source, QString()}};

    if (!doc->sourceApp->isAppBundle()) {
        QString error;
        if (const std::shared_ptr<MachO2020> file = MachO2020::createWithFile(source, error)) {
            const QStringList runPaths = file->runPaths();
            const QString folder = source.parent().nativePath();
            for (QString runPath : std::as_const(runPaths)) {
                const qsizetype marker = runPath.indexOf(QLatin1String("@executable_path"));
                if (marker >= 0)
                    runPath.replace(marker, 16, folder);
                // A path still relative (@loader_path/…) would be read below
                // whatever folder this program runs in.
                if (!runPath.startsWith(QLatin1Char('/'))) {
                    log(kAssemble, QStringLiteral("Not scanning the run path \"") + runPath
                                       + QStringLiteral("\": it is not a path of this disk"));
                    continue;
                }
                reads.append({kx::FileItem(runPath), QString()});
            }
        }
    }

    const quint64 mask = channelMask(doc->channel());
    m_doNotSign.clear();
    if (const std::shared_ptr<kxdBundleContents> contents = doc->bundleContents()) {
        for (std::uint64_t index = 0; index < contents->count(); ++index) {
            const std::shared_ptr<kxdBundleItem> item = contents->item(index);
            if (!item || !Tarnkit::hasBitSet(item->channel(), mask))
                continue;
            const kx::FileItem file = additionFile(*item);
            if (Tarnkit::hasBitSet(item->options(), kxdBundleItem::kDoNotSign))
                m_doNotSign.append({item->actualName(), file});
            const QString prefix = destinationPrefix(item->destination());
            if (prefix.isEmpty()) {
                addError(QStringLiteral("Can't add file, invalid destination ") + QString::number(item->destination()),
                         item->actualName(), FindingLevel::stop, kAssemble);
                continue;
            }
            if (file.isNull() || !file.exists()) {
                addError(QStringLiteral("Unable to check \"") + item->actualName()
                             + QStringLiteral("\" as the path appears invalid"),
                         item->parentPath(), FindingLevel::stop, kAssemble);
                continue;
            }
            log(kAssemble, QStringLiteral("Adding to Halvane \"") + item->actualName() + QLatin1Char('"'));
            reads.append({file, prefix});
        }
    }

    m_hvlFailure.clear();
    const auto listAll = [this, reads](kx::Shell::Mode mode) {
        auto inventory = std::make_shared<halvaneLight>();
        inventory->setMode(mode);
        if (mode == kx::Shell::Mode::Asynchronous)
            inventory->completedRead.attach([this](halvaneLight& done) { hvlCompleted(done); });
        inventory->failedRead.attach(
            [this](halvaneLight& failed, const QString& message) { hvlFailed(failed, message); });
        hvl = inventory;
        for (const auto& [file, prefix] : reads)
            inventory->read(file, prefix);
    };

    if (QThread::currentThread() == thread()) {
        // Called outside a run, on the thread the inventory belongs to (a
        // single check run by itself): the listings end inside read().
        listAll(kx::Shell::Mode::Synchronous);
        if (m_hvlFailure.isEmpty()) {
            hvl->failedRead.detach();
            markDoNotSign();
        }
    } else {
        // The inventory lives on the main thread, where its listings end; this
        // thread touches it again only once it has been resumed.
        QMetaObject::invokeMethod(this, [listAll] { listAll(kx::Shell::Mode::Asynchronous); }, Qt::QueuedConnection);
        suspendUntilResumed();
    }
    if (!m_hvlFailure.isEmpty())
        throw kx::DatabaseException(QStringLiteral("The bundle inventory could not be made: ") + m_hvlFailure);
    // From here on only this thread queries the inventory.
    hvl->indexForLookups();
}

void kx4CheckingThread::hvlCompleted(halvaneLight&)
{
    hvl->completedRead.detach();
    hvl->failedRead.detach();
    // A run stopped while it waited has said its last word.
    if (stopRequested())
        return;
    markDoNotSign();
    resume();
}

void kx4CheckingThread::markDoNotSign()
{
    for (const DoNotSign& item : std::as_const(m_doNotSign)) {
        log(kCompleted, QStringLiteral("Marking ") + item.name + QStringLiteral(" as \"")
                            + sharedStrings::kCaptionDoNotCodeSign() + QStringLiteral("\"."));
        if (!item.file.isNull())
            hvl->addMetaToFile(item.file, true, {{QStringLiteral("dncs"), true}});
    }
    log(kCompleted, QStringLiteral("Halvane completed it's discovery"));
}

void kx4CheckingThread::hvlFailed(halvaneLight&, const QString& message)
{
    hvl->completedRead.detach();
    hvl->failedRead.detach();
    m_hvlFailure = message.isEmpty() ? QStringLiteral("the database refused a row") : message;
    if (hvl->mode() == kx::Shell::Mode::Asynchronous)
        resume();
}
