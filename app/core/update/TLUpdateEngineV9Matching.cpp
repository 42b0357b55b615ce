// Turning the signed feed into the one item that fits the running program.

#include "app/core/update/TLUpdateEngineV9.h"

#include "app/core/update/UpdateFeedShape.h"

#include "shared/kit/DateFormatting.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/RuntimeException.h"

#include <QList>
#include <QPair>

namespace {

// Versions compared part by part with their full numbers, so 10.100 is later
// than 10.99 (packing two digits per part would not tell them apart).
bool isAtLeast(const Foundation::NSOperatingSystemVersion& system, const std::array<qint64, 3>& version)
{
    // The comparison goes from the left and the first part that differs decides, so 13.0.1 is at
    // least 12.9.9. Equal versions count as at least.
    const std::array<qint64, 3> own{system.major, system.minor, system.patch};
    return own >= version;
}

// Keeps an architecture list on one line for the log and the notes; a value that is not JSON falls
// back to its plain text.
QString compactJSON(const kx::Variant& value)
{
    kx::JSONItem item = value.toJSONItem();
    if (!item)
        return value.toString();
    item.setCompact(true);
    return item.toString();
}

} // namespace

// Works in four stages: check the signature, check the document as a whole, test each item against
// this program and system, then merge the notes of the passing items into a copy of the first. A
// null result can mean a failure, no passing item or an ignored one; only failures go through
// displayError.
kx::JSONItem TLUpdateEngineV9::findMatchingRecord()
{
    addToLog(QStringLiteral("TLUpdateEngineV9.findMatchingRecord"));

    kx::MemoryBlock payload;
    QString reason;
    // The signature is checked before anything is parsed, and what is parsed afterwards is the
    // payload filled in here, not updateData itself.
    if (!m_fileSync->validateSignedData(kx::MemoryBlock::fromBytes(updateData.toUtf8()), payload, reason)) {
        displayError(QStringLiteral("Failed to validate update data"), reason);
        return nullptr;
    }

    kx::JSONItem document{nullptr};
    try {
        document = kx::JSONItem::parse(QString::fromUtf8(payload.toByteArray()));
    } catch (const kx::JSONException& error) {
        displayError(QStringLiteral("Failed to process update Data"),
                     QString::number(error.errorNumber()) + QLatin1Char(' ') + error.message());
        return nullptr;
    }

    const QString invalid = QStringLiteral("Invalid update data found");
    auto refuse = [&](const QString& explanation) {
        displayError(invalid, explanation);
        return kx::JSONItem(nullptr);
    };
    if (document.isArray())
        return refuse(QStringLiteral("The update data is a list, not an object"));

    // Presence is tested here and the type in UpdateFeedShape, whose top-level checks let a
    // missing key pass. Both have to come before the value is read.
    if (!document.hasKey(QStringLiteral("bundleIdentifier")))
        return refuse(QStringLiteral("Missing \"bundleIdentifier\" key"));
    if (const auto shape = UpdateFeedShape::checkBundleIdentifier(document))
        return refuse(*shape);
    const QString feedIdentifier = document.value(QStringLiteral("bundleIdentifier")).toString();
    if (!Tarnkit::sameText(feedIdentifier, appBundleIdentifier)) {
        addToLog(QStringLiteral("TLUpdateEngineV9.findMatchingRecord bID:\"") + appBundleIdentifier
                 + QStringLiteral("\" dfbID:\"") + feedIdentifier + QStringLiteral("\"."));
        return refuse(QStringLiteral("Not for this application"));
    }
    if (!document.hasKey(QStringLiteral("f")))
        return refuse(QStringLiteral("Missing the \"format\" key"));
    if (const auto shape = UpdateFeedShape::checkFormat(document))
        return refuse(*shape);
    const qint64 format = document.value(QStringLiteral("f")).toInt64();
    if (format != 9)
        return refuse(QStringLiteral("Data format is different than what we're expecting. f:\"%1\".").arg(format));
    if (!document.hasKey(QStringLiteral("items")))
        return refuse(QStringLiteral("Missing the \"Items\" key"));
    if (const auto shape = UpdateFeedShape::checkItems(document))
        return refuse(*shape);
    const kx::JSONItem items = document.child(QStringLiteral("items"));
    if (items.count() == 0)
        return refuse(QStringLiteral("No Item records"));
    // The whole list is checked before any item is tested, so one malformed item refuses the feed
    // even when an earlier item would fit. The loop below relies on this: it dereferences parsed
    // dates and versions without testing them again.
    for (int i = 0; i < items.count(); ++i)
        if (const auto shape = UpdateFeedShape::checkItem(items.valueAt(i), i + 1))
            return refuse(*shape);

    // Read once, so that all items are judged by the same setting.
    const bool prereleases = showPrereleases();
    const QString systemText = QStringLiteral("%1.%2.%3")
                                   .arg(systemOperatingVersion.major)
                                   .arg(systemOperatingVersion.minor)
                                   .arg(systemOperatingVersion.patch);
    // The hashes met so far, each with the position of its item. Positions count from 1, which
    // leaves 0 free to mean not found.
    QList<QPair<QString, int>> hashes;
    QList<kx::JSONItem> passing;

    for (int index = 0; index < items.count(); ++index) {
        const int n = index + 1;
        const kx::JSONItem item = items.childAt(index);
        // A rejection does not end the tests for an item; the later ones still run, so further
        // reasons reach the log too.
        bool rejected = false;
        auto reject = [&](const QString& text) {
            addToLog(QStringLiteral("Item %1").arg(n) + text);
            rejected = true;
        };

        if (!item.hasKey(QStringLiteral("h"))) {
            reject(QStringLiteral(" reject: no hash / UUID"));
        } else {
            const QString hash = item.value(QStringLiteral("h")).toString();
            int earlier = 0;
            for (const auto& [text, position] : hashes)
                if (Tarnkit::sameText(text, hash)) {
                    earlier = position;
                    break;
                }
            // The hash is kept even when another test rejects the item, so a second item with the
            // same hash is dropped whatever became of the first.
            if (earlier)
                reject(QStringLiteral(" has the same hash as item %1").arg(earlier));
            else
                hashes.append({hash, n});
        }
        if (!item.hasKey(QStringLiteral("v")))
            reject(QStringLiteral(" reject: no version number"));
        if (!item.hasKey(QStringLiteral("i")))
            reject(QStringLiteral(" reject: no change information"));
        if (!item.hasKey(QStringLiteral("t"))) {
            reject(QStringLiteral(" reject: missing type info"));
        } else {
            // Types 0 and 1 are never offered and type 2 needs the prerelease setting. Another
            // number, such as 3, passes this test.
            const qint64 type = item.value(QStringLiteral("t")).toInt64();
            if (type == 0)
                reject(QStringLiteral(" reject: Unpublished"));
            else if (type == 1)
                reject(QStringLiteral(" reject: Private Testing"));
            else if (type == 2 && !prereleases)
                reject(QStringLiteral(" reject: Not enrolled in public testing."));
        }
        if (!item.hasKey(QStringLiteral("a"))) {
            reject(QStringLiteral(" is missing it's architecture tag"));
        } else {
            const kx::Variant a = item.value(QStringLiteral("a"));
            if (!a.isJSONItem()) {
                reject(QStringLiteral(" architecture tag is in the wrong format"));
            } else {
                // An empty object gets through the shape check, so the loop has to ask whether
                // this is a list. Such a tag matches nothing, like an empty list, and the item is
                // rejected.
                const kx::JSONItem names = a.toJSONItem();
                bool found = false;
                for (int i = 0; names.isArray() && i < names.count() && !found; ++i)
                    found = Tarnkit::sameText(names.valueAt(i).toString(), systemCPUArchitecture);
                if (!found)
                    reject(QStringLiteral(" reject: no matching architecture \"") + systemCPUArchitecture
                           + QStringLiteral("\" in ") + compactJSON(a));
            }
        }
        if (!item.hasKey(QStringLiteral("d")))
            reject(QStringLiteral(" reject: no release date."));
        if (!item.hasKey(QStringLiteral("b"))) {
            reject(QStringLiteral(" reject: missing Build Date."));
        } else {
            const QString built = item.value(QStringLiteral("b")).toString();
            // Can be dereferenced because checkItem has parsed the same text with the same
            // function. An equal date is rejected as well, so the running build is not offered to
            // itself.
            const double builtSeconds = *UpdateFeedShape::gmtSeconds(built);
            if (buildDateTotalSeconds >= builtSeconds)
                reject(QStringLiteral(" reject: build date is older: ") + built);
            // The running build must be later than dmb. Built at 10:00:00, it is rejected by a dmb
            // of that same second and accepted by one of 09:59:59 that day. Without the key there
            // is no such limit.
            if (item.hasKey(QStringLiteral("dmb"))
                && *UpdateFeedShape::gmtSeconds(item.value(QStringLiteral("dmb")).toString()) >= buildDateTotalSeconds)
                reject(QStringLiteral(" reject: app build date is older than date of minimum build."));
            if (!rejected)
                addToLog(QStringLiteral("Item %1 buildDate: ").arg(n) + built);
        }
        if (!item.hasKey(QStringLiteral("m"))) {
            reject(QStringLiteral(" reject: missing Minimum OS Version"));
        } else {
            // The lower bound is inclusive and missing parts count as 0: with "12.3", system
            // 12.3.0 passes and 12.2.9 is rejected.
            const QString minimum = item.value(QStringLiteral("m")).toString();
            if (!isAtLeast(systemOperatingVersion, *UpdateFeedShape::systemVersion(minimum)))
                reject(QStringLiteral(" reject: minimum OS Version ") + minimum + QStringLiteral(" < ") + systemText);
        }
        if (item.hasKey(QStringLiteral("x"))) {
            // The upper bound is exclusive: with "14", system 13.6.1 passes and 14.0.0 is already
            // rejected.
            const QString maximum = item.value(QStringLiteral("x")).toString();
            if (isAtLeast(systemOperatingVersion, *UpdateFeedShape::systemVersion(maximum)))
                reject(QStringLiteral(" reject: maximum OS Version ") + maximum + QStringLiteral(" < ") + systemText);
        }
        if (!rejected) {
            addToLog(QStringLiteral("Item %1 available").arg(n));
            passing.append(item);
        }
    }

    if (passing.isEmpty())
        return nullptr;

    const QString lineBreak = QStringLiteral("\n");
    QStringList blocks;
    // The lines marked with a caret are added only for an item that has the key u; otherwise its
    // block is the bare text of i.
    for (const kx::JSONItem& item : passing) {
        QString notes = item.value(QStringLiteral("i")).toString();
        if (item.hasKey(QStringLiteral("u"))) {
            notes += lineBreak + lineBreak + QStringLiteral("^ ") + item.value(QStringLiteral("u")).toString();
            const auto released = Tarnkit::dateFromSQLDateTime(item.value(QStringLiteral("d")).toString());
            notes += lineBreak + QStringLiteral("^ Available ") + (released ? Tarnkit::relativeDateAndTime(*released) : QString());
            if (item.value(QStringLiteral("t")).toInt64() == 2)
                notes += lineBreak + QStringLiteral("^ THIS IS A PRERELEASE VERSION");
            // checkItem has refused negative sizes and a c above 0 without s, so the casts keep
            // the values and s is present. The space asked for is the sum: archive 100 and
            // expanded 250 give 350 bytes.
            const quint64 archive = quint64(item.lookup(QStringLiteral("c"), 0).toInt64());
            if (archive > 0) {
                const quint64 expanded = quint64(item.lookup(QStringLiteral("s"), 0).toInt64());
                const QString decimals = QStringLiteral(".00");
                notes += lineBreak + QStringLiteral("^ Requires macOS ") + item.value(QStringLiteral("m")).toString()
                         + QStringLiteral(", ") + Tarnkit::formatBytes(archive + expanded, decimals)
                         + QStringLiteral(" of free space (archive: ") + Tarnkit::formatBytes(archive, decimals)
                         + QStringLiteral(", expanded: ") + Tarnkit::formatBytes(expanded, decimals) + QStringLiteral(")");
            }
            notes += lineBreak + QStringLiteral("^ Supported architectures ") + compactJSON(item.value(QStringLiteral("a")))
                     + QStringLiteral(". Current architecture: ") + systemCPUArchitecture;
        }
        blocks.append(notes);
    }

    // Parsing the text again gives a separate object, so replacing i leaves the item in the list
    // alone. Nothing here sorts by version or date: the first passing item in feed order is the
    // one returned. With notes A and B the merged text is A, a line of three hyphens, then B.
    kx::JSONItem result = kx::JSONItem::parse(passing.first().toString());
    result.setValue(QStringLiteral("i"), blocks.join(lineBreak + QStringLiteral("---") + lineBreak));

    // Only the hash of the chosen item is compared, and a match drops the whole result without
    // trying the next passing item. Outside silent mode the setting has no effect here.
    const QString ignored = ignoreUpdateID();
    if (mode == silent && !ignored.isEmpty()
        && Tarnkit::sameText(ignored, result.value(QStringLiteral("h")).toString())) {
        addToLog(QStringLiteral("The current item is set to be ignored and we're operating siltently, so we're ignoring it."));
        return nullptr;
    }
    return result;
}
