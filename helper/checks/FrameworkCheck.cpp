/*
 * Checks one framework row and its children in the files table, from placement down to nested
 * code. It sorts the top level into Versions, Resources and strays, then settles on one version
 * and one executable name; the link checks, Info.plist proposals and attributes that follow are
 * built on that pair. The version search takes the name to look for as a function, so the same
 * search can run with the folder's name and then with the names from each version's Info.plist.
 */
#include "helper/checks/FrameworkCheck.h"

#include "helper/checks/BundleCheck.h"
#include "helper/checks/ItemMarks.h"
#include "helper/checks/LinkCheck.h"
#include "helper/checks/NestedCodeClaim.h"
#include "helper/scan/halvaneProcessor.h"
#include "helper/scan/halvanePropertyList.h"

#include "platform/core/JSONItem.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"

#include <algorithm>
#include <utility>

namespace kxhelper::checks {

namespace {

const QString kMachO = QStringLiteral("Mach-O Executable");

// The message doubles as the list the placement is tested against.
const QString kPlacementMessage =
    QStringLiteral("Should be in \"Frameworks\", \"PlugIns\", \"MacOS\", \"XPCServices\", \"Helpers\" or \"Library\"");

} // namespace

// Returns early in three cases: the children can't be read, there is no Versions folder, or no
// version holds an executable. Only past the last of these are version and executableName both
// settled, which the rest relies on.
void FrameworkCheck::checkFramework(kx::SQLiteRowSet& row, const QString& name)
{
    const QString framework = row.column(QStringLiteral("parentPath")).toString() + name;
    const qint64 frameworkID = row.column(QStringLiteral("id")).toInt64();
    const QString folderName = Tarnkit::nameWithoutExtension(name);

    // Placement: a substring test, so a folder named Mac or Plug passes too.
    const QStringList fields = framework.split(QLatin1Char('/'));
    // For "Contents/Frameworks/Foo.framework" the holder is "Frameworks", the field before the
    // last.
    const QString holder = fields.size() >= 2 ? fields.at(fields.size() - 2) : QString();
    // The first 13 characters are cut off so that a folder named "Should" doesn't match the
    // message's own wording.
    if (!Tarnkit::containsText(kPlacementMessage.mid(int(qstrlen("Should be in "))), holder))
        m_hv.scanLogAppend(halvaneProcessor::statusWarning, kPlacementMessage, framework, frameworkID);

    auto children = m_hv.data->select(QStringLiteral("SELECT * FROM files WHERE parentPath = ? ORDER BY id"),
                                      {framework + QLatin1Char('/')});
    if (!children) {
        m_hv.handleDatabaseError(QStringLiteral("halvaneProcessor.checkFramework"), QStringLiteral("Getting contents"));
        return;
    }
    bool versioned = false;
    qint64 topResources = 0;
    bool hasTopResources = false;
    // Strays are only collected in the loop: whether they are misplaced depends on a Versions
    // folder that may come later in the rows.
    QList<std::pair<QString, qint64>> strays;
    for (; !children->atEnd(); children->moveNext()) {
        const QString child = children->column(QStringLiteral("name")).toString();
        const qint64 itemType = children->column(QStringLiteral("itemType")).toInt64();
        const qint64 id = children->column(QStringLiteral("id")).toInt64();
        if (Tarnkit::sameText(child, QStringLiteral("Versions")) && itemType > 0) {
            versioned = true;
        } else if (Tarnkit::sameText(child, QStringLiteral("Resources")) && itemType > 0) {
            topResources = id;
            hasTopResources = true;
        } else if (itemType != -4
                   && !Tarnkit::hasBitSet(quint64(children->column(QStringLiteral("status")).toInt64()), 1)) {
            strays.append({framework + QLatin1Char('/') + child, id});
        }
    }
    children->close();

    // In a flat framework the top-level files are its content, so the collected strays are dropped
    // unmarked, and its Resources folder counts as claimed.
    if (!versioned) {
        m_hv.scanLogAppend(halvaneProcessor::statusCodesign, QStringLiteral("Missing \"Versions\" folder, assume it's a flat framework"),
                           framework, frameworkID);
        if (hasTopResources)
            m_hv.itemAttributeRemove(topResources, halvaneProcessor::attributeUnclaimedResources);
        return;
    }

    ItemMarks marks(m_hv);
    for (const auto& [path, id] : strays)
        marks.itemMarkForDeletion(path, id, QStringLiteral("it shouldn't be here"));

    // The executable is named like the folder; a framework copied or renamed
    // keeps its own executable, which then only its Info.plist names.
    QString executableName = folderName;
    QString version = currentVersion(framework, [&](const QString&) { return folderName; });
    if (version.isEmpty()) {
        // Second try: for a folder "Foo copy.framework" whose version A names "Foo" in its
        // Info.plist, the search returns "A" and executableName becomes "Foo".
        const auto namedByPlist = [&](const QString& each) { return plistExecutable(framework, each, folderName); };
        version = currentVersion(framework, namedByPlist);
        if (!version.isEmpty())
            executableName = namedByPlist(version);
    }
    if (version.isEmpty()) {
        m_hv.scanLogAppend(halvaneProcessor::statusCodesign, QStringLiteral("Missing \"") + folderName + QStringLiteral("\" Mach-O file"),
                           framework, frameworkID);
        // Action 7 also goes to everything below a folder-like item, so a later checkExecutables
        // passes over the Mach-O files in here.
        marks.itemMarkForIgnore(framework, QStringLiteral("Invalid bundle"));
        return;
    }
    const QString versions = framework + QStringLiteral("/Versions");
    const QString versionPath = versions + QLatin1Char('/') + version;

    m_hv.itemAttributeAdd(frameworkID, halvaneProcessor::attributeCurrent, version);

    // Ties the executable to the framework: action 1 marks it as the main executable, and the
    // framework's row takes over its architectures. The copy has to happen before executable is
    // closed.
    if (auto executable = m_hv.itemFindCore(versionPath + QLatin1Char('/') + executableName)) {
        executable->edit();
        executable->setColumn(QStringLiteral("bundleID"), frameworkID);
        executable->setColumn(QStringLiteral("action"), 1);
        executable->update();
        row.edit();
        row.setColumn(QStringLiteral("architectures"), executable->column(QStringLiteral("architectures")));
        row.update();
        executable->close();
    }

    m_hv.itemAttributeAdd(frameworkID, halvaneProcessor::attributeExecutable, executableName);

    NestedCodeClaim claim(m_hv);
    claim.bundleGatherLanguages(frameworkID, versionPath + QStringLiteral("/Resources"));

    // Every version's Resources folder belongs to the framework.
    for (const QString& each : m_hv.itemsOfTypeInFolder(versions, halvaneProcessor::kTypeFolder())) {
        const QString resources = versions + QLatin1Char('/') + each + QStringLiteral("/Resources");
        auto folder = m_hv.itemFindCore(resources);
        if (!folder)
            continue;
        const qint64 id = folder->column(QStringLiteral("id")).toInt64();
        if (folder->column(QStringLiteral("itemType")).toInt64() != 1)
            m_hv.scanLogAppend(halvaneProcessor::statusWarning, QStringLiteral("Should be a folder"), resources, id);
        m_hv.itemAttributeRemove(id, halvaneProcessor::attributeUnclaimedResources);
        folder->close();
    }

    // For Foo.framework with version A the three links are Resources to
    // Versions/Current/Resources, Foo to Versions/Current/Foo and Versions/Current to A. Each
    // destination is relative to the folder holding the link and is compared as text, so another
    // spelling of the same place counts as wrong.
    LinkCheck links(m_hv);
    links.symlinkValidate(framework + QStringLiteral("/Resources"), QStringLiteral("Versions/Current/Resources"));
    links.symlinkValidate(framework + QLatin1Char('/') + executableName,
                          QStringLiteral("Versions/Current/") + executableName);
    links.symlinkValidate(versions + QStringLiteral("/Current"), version);

    proposePropertyListKeys(framework, version, executableName);

    claim.bundleGatherNestedExecutables(framework, frameworkID, false);
    claim.bundleGatherNestedFiles(framework, frameworkID, true);
}

// The version that Versions/Current names when it holds the executable; else
// the last version, in sorted order, that does. executableIn gives the name to
// look for in a version; an empty name is never found.
QString FrameworkCheck::currentVersion(const QString& framework,
                                       const std::function<QString(const QString&)>& executableIn)
{
    const QString versions = framework + QStringLiteral("/Versions");
    BundleCheck probes(m_hv);
    // itemValidate gives a nonzero id only for a Mach-O row and logs an item of another type, so
    // merely probing a version can leave a log entry.
    auto holdsExecutable = [&](const QString& version) {
        const QString executableName = executableIn(version);
        return !executableName.isEmpty()
            && probes.itemValidate(versions + QLatin1Char('/') + version + QLatin1Char('/') + executableName, kMachO) != 0;
    };
    QString version = m_hv.symlinkDestination(versions, QStringLiteral("Current"), 0);
    // A Current link to a version without the executable is discarded here; checkFramework then
    // asks for a link to the version found below.
    if (!version.isEmpty() && !holdsExecutable(version))
        version.clear();
    if (!version.isEmpty())
        return version;

    QStringList names = m_hv.itemsOfTypeInFolder(versions, halvaneProcessor::kTypeFolder());
    // Names that differ only in letter case are ordered by exact comparison, so the pick doesn't
    // depend on row order.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = Tarnkit::compareText(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        // A real folder named Current can't be the answer: the link check would then ask for
        // Versions/Current to point to itself.
        if (Tarnkit::sameText(*it, QStringLiteral("Current")))
            continue;
        if (holdsExecutable(*it))
            return *it;
    }
    return {};
}

// The executable a version's Info.plist names, when it is a plain name other
// than the folder's (that one has been looked for already); else empty.
QString FrameworkCheck::plistExecutable(const QString& framework, const QString& version, const QString& folderName)
{
    const auto plist = m_hv.plistOpen(framework + QStringLiteral("/Versions/") + version
                                      + QStringLiteral("/Resources/Info.plist"));
    const QString named = plist->data.lookup(QStringLiteral("CFBundleExecutable"), QString()).toString();
    // currentVersion appends the name to the version's path, so a slash or a dot name, which could
    // lead out of that folder, is refused. A missing key gives an empty name, which the search
    // treats as not found.
    if (named.contains(QLatin1Char('/')) || named == QStringLiteral(".") || named == QStringLiteral("..")
        || Tarnkit::sameText(named, folderName))
        return {};
    return named;
}

// Collects the missing or differing keys in plist->changes and logs them as one entry. Name,
// identifier, version and signature are filled only when empty; executable, package type and
// dictionary version must match a given value.
void FrameworkCheck::proposePropertyListKeys(const QString& framework, const QString& version,
                                             const QString& executableName)
{
    const auto plist = m_hv.plistOpen(framework + QStringLiteral("/Versions/") + version
                                      + QStringLiteral("/Resources/Info.plist"));
    auto text = [&](const char* key) {
        return plist->data.lookup(QString::fromUtf8(key), QString()).toString();
    };
    auto propose = [&](const char* key, const kx::Variant& value) {
        plist->changes.setValue(QString::fromUtf8(key), value);
    };

    if (!Tarnkit::sameText(text("CFBundleExecutable"), executableName))
        propose("CFBundleExecutable", executableName);
    if (text("CFBundleName").isEmpty())
        propose("CFBundleName", executableName);
    if (text("CFBundleIdentifier").isEmpty())
        propose("CFBundleIdentifier", QStringLiteral("com.vendorDoesntCare.") + executableName);
    if (text("CFBundleVersion").isEmpty())
        propose("CFBundleVersion", QStringLiteral("1.0.0"));
    // For executable "Foo" this gives "UVFo"; a one-letter name gives three characters.
    if (text("CFBundleSignature").isEmpty())
        propose("CFBundleSignature", QStringLiteral("UV") + executableName.left(2));
    if (!Tarnkit::sameText(text("CFBundlePackageType"), QStringLiteral("FMWK")))
        propose("CFBundlePackageType", QStringLiteral("FMWK"));
    if (!Tarnkit::sameText(text("CFBundleInfoDictionaryVersion"), QStringLiteral("6.0")))
        propose("CFBundleInfoDictionaryVersion", QStringLiteral("6.0"));
    // Only the key's presence counts; an existing list is left as it is, even without MacOSX.
    if (!plist->data.hasKey(QStringLiteral("CFBundleSupportedPlatforms"))) {
        kx::JSONItem platforms = kx::JSONItem::newArray();
        platforms.append(QStringLiteral("MacOSX"));
        propose("CFBundleSupportedPlatforms", kx::Variant(platforms));
    }

    if (plist->hasChanges()) {
        m_hv.scanLogAppend(halvaneProcessor::statusAdd,
                           (plist->id == -1 ? QStringLiteral("Add ") : QStringLiteral("Append "))
                               + QStringLiteral("Property List ") + plist->changes.toString(),
                           plist->relativePath, plist->id);
    }
}

} // namespace kxhelper::checks
