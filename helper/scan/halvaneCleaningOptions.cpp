// A failed deletion is logged and the loop goes on: one item that cannot go
// (locked by another process, say) must not leave every later mark in place
// while the run carries on and signs what should have been removed.
#include "helper/scan/halvaneCleaningOptions.h"

#include "helper/run/BundleWrites.h"
#include "helper/run/MessageLog.h"
#include "helper/scan/halvaneCodesigningOptions.h"
#include "helper/scan/halvaneProcessor.h"
#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"
#include "platform/core/InProcessTools.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/system/HeldFolder.h"
#include "platform/core/Shell.h"
#include "platform/tools/common/AttributeClearing.h"
#include "shared/kit/LetterCase.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <optional>
#include <thread>

namespace {

const QString kKey = QStringLiteral("cleaning");
const QString kCleanedKey = QStringLiteral("cleaned");
const QString kPlace = QStringLiteral("halvaneCleaningOptions.clean");

QString rowPath(kx::SQLiteRowSet& rows)
{
    return rows.column(QStringLiteral("parentPath")).toString() + rows.column(QStringLiteral("name")).toString();
}

// Every row below `path` becomes 9 (deleted). The match ends at the item's
// own "/", so a sibling whose name merely begins with the item's name keeps
// its marks.
void markSubtree(halvaneProcessor& owner, const QString& path)
{
    owner.data->execute(QStringLiteral("UPDATE files SET action = 9 WHERE parentPath LIKE ?")
                            + QLatin1String(halvaneProcessor::kLikeEscapeClause),
                        {halvaneProcessor::likeBelowPattern(path)});
}

// The failure of a strip, in the words the log has always used.
void reportStrip(const QString& tool, const QString& option, const QString& bundlePath, const kx::ShellResult& strip,
                 QStringList& errors)
{
    if (strip.exitCode == 0)
        return;
    const QString commandText =
        tool + QLatin1Char(' ') + option + QLatin1Char(' ') + halvaneCodesigningOptions::shellEncode(bundlePath);
    errors << strip.output;
    kxhelper::printMessage(kKey, QStringLiteral("Failed: ") + commandText + QStringLiteral("; error: ")
                                     + strip.output.trimmed());
}

const QString kXattr = QStringLiteral("/usr/bin/xattr");
const QString kChmod = QStringLiteral("/bin/chmod");

bool bothToolsInProcess()
{
    return kx::tools::inProcessToolFor(kXattr) && kx::tools::inProcessToolFor(kChmod);
}

// The two strips each look at every item of the bundle for attributes of
// their own (the user's extended attributes; the access-control lists). When
// both are the stand-ins this program runs inside itself, one walk does both,
// each item listed once; otherwise the two run side by side. Their failures
// are reported in turn, attributes first. `ahead`: what such a walk found
// before, when it stands for this one.
void stripAttributesAndAcls(const QString& bundlePath, QStringList& errors,
                            std::optional<kx::tools::TreeClearing> ahead)
{
    kx::ShellResult attributes;
    kx::ShellResult acls;
    if (ahead || bothToolsInProcess()) {
        const kx::tools::TreeClearing clearing =
            ahead ? std::move(*ahead) : kx::tools::clearAttributesAndAclsOfTree(bundlePath);
        attributes = {clearing.attributes.status, QString::fromUtf8(clearing.attributes.written), {}};
        acls = {clearing.acls.status, QString::fromUtf8(clearing.acls.written), {}};
    } else {
        std::thread aclStrip([&] { acls = kx::Shell().run(kChmod, {QStringLiteral("-RN"), bundlePath}); });
        attributes = kx::Shell().run(kXattr, {QStringLiteral("-rc"), bundlePath});
        aclStrip.join();
    }
    reportStrip(kXattr, QStringLiteral("-rc"), bundlePath, attributes, errors);
    reportStrip(kChmod, QStringLiteral("-RN"), bundlePath, acls, errors);
}

bool removedBeneath(halvaneProcessor& owner, const kx::FileItem& item, QString& error)
{
    auto writes = owner.bundleWrites();
    if (!writes) {
        error = writes.error();
        return false;
    }
    auto removed = (*writes)->remove(item);
    if (!removed)
        error = removed.error();
    return removed.has_value();
}

} // namespace

struct halvaneCleaningOptions::StripAhead {
    QString path;
    std::optional<kx::tools::TreeClearing> found;   // set by `thread` alone
    std::thread thread;
    ~StripAhead()
    {
        if (thread.joinable())
            thread.join();
    }
};

halvaneCleaningOptions::halvaneCleaningOptions() = default;

halvaneCleaningOptions::~halvaneCleaningOptions() = default;

void halvaneCleaningOptions::listed(const QString& path)
{
    if (!stripAhead || m_stripAhead || !bothToolsInProcess())
        return;
    m_stripAhead = std::make_unique<StripAhead>();
    m_stripAhead->path = path;
    m_stripAhead->thread = std::thread([ahead = m_stripAhead.get()] {
        ahead->found = kx::tools::clearAttributesAndAclsOfTree(ahead->path);
    });
}

void halvaneCleaningOptions::stripAheadEnds()
{
    if (m_stripAhead && m_stripAhead->thread.joinable())
        m_stripAhead->thread.join();
}

std::optional<kx::tools::TreeClearing> halvaneCleaningOptions::takeStripAhead(const QString& bundlePath)
{
    if (!m_stripAhead)
        return std::nullopt;
    stripAheadEnds();
    const std::unique_ptr<StripAhead> taken = std::move(m_stripAhead);
    const std::optional<kx::tools::TreeClearing>& found = taken->found;
    if (taken->path != bundlePath || !found || found->attributes.status != 0 || found->acls.status != 0)
        return std::nullopt;
    return std::move(taken->found);
}

QString halvaneCleaningOptions::shownPath(const QString& path, const QString& rootName)
{
    QString shown = path;
    const QString marker = rootName + QStringLiteral("/Contents");
    const qsizetype at = shown.indexOf(marker);
    if (at >= 0 && !rootName.isEmpty())
        shown.remove(at, marker.size());
    return shown;
}

void halvaneCleaningOptions::clean(bool applyChanges, bool skipThinning)
{
    halvaneProcessor* owner = parent();
    if (!owner || !owner->data)
        return;

    // The ids first: rows are then read afresh, so a row that an earlier
    // deletion marked 9 is passed over.
    QList<qint64> ids;
    auto selection = owner->data->select(QStringLiteral("SELECT id FROM files WHERE action = 8"));
    QStringList errors;
    if (!selection) {
        owner->handleDatabaseError(kPlace, {});
    } else {
        for (; !selection->atEnd(); selection->moveNext())
            ids << selection->columnAt(0).toInt64();
        selection->close();
    }

    for (const qint64 id : ids) {
        auto row = owner->data->select(QStringLiteral("SELECT id, parentPath, name, action FROM files WHERE id = ?"),
                                       {id});
        if (!row || row->atEnd() || row->column(QStringLiteral("action")).toInt64() != halvaneProcessor::actionDelete)
            continue;
        const QString path = rowPath(*row);
        row->close();
        if (path.isEmpty())
            continue;

        if (!applyChanges) {
            kxhelper::printMessage(kKey, QStringLiteral("Would be deleted: ") + path);
        } else {
            const kx::FileItem item = owner->trueFolderitem(path);
            if (item.nativePath().isEmpty() || !item.exists()) {
                kxhelper::printMessage(kKey, QStringLiteral("Failed to find: \"") + path + QStringLiteral("\"."));
            } else {
                // Beneath the held bundle: a link on the way that leads out
                // refuses the removal instead of removing what it leads to.
                QString error;
                if (removedBeneath(*owner, item, error)) {
                    owner->data->execute(QStringLiteral("UPDATE files SET action = 9 WHERE id = ?"), {id});
                    kxhelper::printMessage(kCleanedKey, shownPath(path, owner->rootName).trimmed());
                } else {
                    kxhelper::printMessage(kKey, QStringLiteral("Failed to delete \"") + path
                                                     + QStringLiteral("\"; with error: ") + error);
                    continue;
                }
            }
        }
        markSubtree(*owner, path);
    }

    if (applyChanges) {
        kxhelper::printMessage(kKey, QStringLiteral("Stripping ACLS, Xattrs and Finder detritus"));
        const QString bundlePath = owner->rootPath + owner->rootName;
        stripAttributesAndAcls(bundlePath, errors, takeStripAhead(bundlePath));
    }

    if (!skipThinning)
        lipoExecutables(errors, applyChanges);
}

void halvaneCleaningOptions::addLanguages(const QStringList* codes)
{
    if (!codes)
        return;
    for (QString code : *codes) {
        const qsizetype underscore = code.indexOf(QLatin1Char('_'));
        if (underscore >= 0)
            code[underscore] = QLatin1Char('-');
        languages << code;
    }
}

bool halvaneCleaningOptions::deleteFolder(const kx::FileItem& folder, QString& errorMessage)
{
    // Locked entries are unlocked first, each beneath its folder held as the
    // walk enters it, never through a link: a folder swapped for one during
    // the walk is not entered.
    using kx::system::HeldFolder;
    const std::function<void(const HeldFolder&, const kx::FileItem&)> unlock = [&unlock](const HeldFolder& held,
                                                                                         const kx::FileItem& at) {
        const auto names = held.entryNames();
        for (const QString& name : names ? *names : QStringList()) {
            kx::FileItem entry = at.child(name);
            if (entry.isNull())
                continue;
            if (entry.locked())
                entry.setLockedIn(held.descriptor(), false);
            if (S_ISDIR(held.kindOf(name))) {
                if (const auto sub = HeldFolder::openSubFolder(held, name))
                    unlock(*sub, entry);
            }
        }
    };
    if (const auto held = HeldFolder::open(folder.nativePath()))
        unlock(*held, folder);
    // The removal goes beneath the folder's own parent, held: links in the
    // tree are removed as links, never followed.
    auto parentFolder = kx::BeneathRoot::open(folder.parent().nativePath());
    kx::Expected<void> removed = parentFolder ? parentFolder->removeAll(folder.name())
                                              : kx::Expected<void>(kx::unexpected(parentFolder.error()));
    if (!removed && errorMessage.isEmpty())
        errorMessage = QStringLiteral("Could not delete \"") + folder.nativePath() + QStringLiteral("\": ") + removed.error();
    return removed.has_value();
}
