/*
 * Prints what one item's signature says about itself. The path first has to pass a row of checks,
 * each ending with one message and status 1; after that the lines are built from the primary code
 * directory, the CMS data and the resource seal, with verbosity choosing which appear.
 * Requirements and entitlements go through writeOut() instead, apart from the descriptive lines,
 * and only when asked for.
 */
#include "platform/tools/codesign/SignatureDisplay.h"

#include "platform/foundation/PropertyListSerialization.h"
#include "platform/security/CodeResources.h"
#include "platform/security/CodeSignatureBytes.h"
#include "platform/security/CodeSigner.h"
#include "platform/security/SignedItem.h"
#include "platform/security/StaticCode.h"
#include "platform/security/StaticCodeRequirement.h"
#include "platform/tools/codesign/SignatureFacts.h"
#include "platform/tools/common/SystemTool.h"

#include <QFileInfo>

namespace kx::tools::codesign {

namespace {

using kx::codesign::CodeSignature;
using kx::codesign::SignedItem;

void line(const QString& text)
{
    writeErr(text + QLatin1Char('\n'));
}

// The slice a Mac shows: ours is an Apple-silicon machine.
const SignedItem::Code& shownCode(const SignedItem& item)
{
    // An item without an arm64 slice shows its first one, so the list must not be empty. The
    // result refers into the item, which has to outlive it.
    for (const SignedItem::Code& code : item.codes)
        if (code.architecture == QLatin1String("arm64"))
            return code;
    return item.codes.first();
}

// Counts zero bytes: 32 zeros in a 32-byte hash are a match. An empty hash counts as zero too, as
// 0 equals 0.
bool isZero(const QByteArray& hash)
{
    return hash.count('\0') == hash.size();
}

// For a bundle this is the number of keys in its Info.plist, or 0 without one; for other code the
// plist embedded in the slice is parsed. -1 means the bytes did not give a dictionary, which
// differs from an empty dictionary's 0.
int infoPlistEntries(const SignedItem& item, const SignedItem::Code& code)
{
    QByteArray bytes;
    if (item.bundle)
        return static_cast<int>(item.bundle->info ? item.bundle->info->count() : 0);
    if (code.layout && code.layout->embeddedInfoPlist)
        bytes = *code.layout->embeddedInfoPlist;
    auto plist = kx::ns::PropertyListSerialization::propertyListWithData(bytes);
    auto dictionary = plist ? kx::ns::refCast<kx::ns::Dictionary>(*plist) : kx::ns::Ref<kx::ns::Dictionary>();
    return dictionary ? static_cast<int>(dictionary->count()) : -1;
}

} // namespace

// The checks run from the general to the particular, and each relies on the one before: existence,
// object format, item, signature. Once the Executable line is printed, nothing below changes the
// status from 0.
int displayItem(const QString& path, const DisplayRequest& request)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        line(path + QStringLiteral(": No such file or directory"));
        return 1;
    }
    // A malformed Mach-O (a damaged universal file, a cut slice) is judged by
    // the reader --verify uses, so both name the same reason for the same file.
    if (auto code = kx::codesign::StaticCode::createWithPath(path);
        !code && code.error().status == kx::codesign::errSecCSBadObjectFormat) {
        // Only a bad object format ends here; other errors of createWithPath are left to
        // SignedItem::read below.
        line(path + QStringLiteral(": ") + code.error().message());
        return 1;
    }
    auto item = SignedItem::read(path);
    if (!item) {
        line(path + QStringLiteral(": bundle format unrecognized, invalid, or unsuitable"));
        return 1;
    }
    const SignedItem::Code& code = shownCode(*item);
    // No signature and no error text means unsigned code. No signature with an error text means
    // there is one that could not be read, which the next check reports.
    if (!code.signature && code.signatureError.isEmpty()) {
        line(path + QStringLiteral(": code object is not signed at all"));
        return 1;
    }
    if (!code.signature) {
        line(path + QStringLiteral(": invalid or unsupported format for signature"));
        return 1;
    }
    const CodeSignature& signature = *code.signature;
    const auto& primary = signature.primary();
    const auto& cd = primary.directory;
    // Level 0 prints only the Executable line. 1 adds the general facts, 2 the Authority lines, 3
    // the hashes and 4 the page size. The blocks stand in output order, so the same level is
    // tested more than once.
    const int v = request.verbosity;

    line(QStringLiteral("Executable=") + QFileInfo(item->codePath).absoluteFilePath());
    if (v >= 1) {
        line(QStringLiteral("Identifier=") + QString::fromUtf8(cd.identifier));
        line(QStringLiteral("Format=") + item->formatText());
        // Version and flags are printed in base 16, and only the flags carry "0x" in the text. The
        // hashes are code slots plus special slots: 10 and 7 print as "10+7".
        line(QStringLiteral("CodeDirectory v=%1 size=%2 flags=0x%3(%4) hashes=%5+%6 location=embedded")
                 .arg(cd.version(), 0, 16)
                 .arg(primary.blob.size())
                 .arg(cd.flags, 0, 16)
                 .arg(kx::codesign::codeDirectoryFlagNames(cd.flags))
                 .arg(cd.codeHashes.size())
                 .arg(cd.specialSlotHashes.size()));
        if (cd.platform != 0)
            line(QStringLiteral("Platform identifier=%1").arg(cd.platform));
    }
    // A missing CMS blob and an empty one are treated alike from here on.
    const QByteArray cms = signature.cms().value_or(QByteArray());
    if (v >= 3) {
        const QString name = kx::codesign::hashTypeName(cd.hashType);
        line(QStringLiteral("Hash type=%1 size=%2").arg(name).arg(cd.hashSize()));
        QStringList choices;
        // Each code directory gives a short and a full hash line, and its type joins the choices
        // in the same order.
        for (const CodeSignature::Directory& directory : signature.codeDirectories()) {
            const QString type = kx::codesign::hashTypeName(directory.directory.hashType);
            line(QStringLiteral("CandidateCDHash %1=%2").arg(type, kx::codesign::hexText(directory.cdhash())));
            line(QStringLiteral("CandidateCDHashFull %1=%2").arg(type, kx::codesign::hexText(directory.fullHash())));
            choices.append(type);
        }
        line(QStringLiteral("Hash choices=") + choices.join(QLatin1Char(',')));
        if (!cms.isEmpty()) {
            line(QStringLiteral("CMSDigest=") + kx::codesign::hexText(primary.fullHash()));
            line(QStringLiteral("CMSDigestType=%1").arg(static_cast<int>(cd.hashType)));
        }
    }
    if (v >= 4 && cd.pageSize() != 0)
        line(QStringLiteral("Page size=%1").arg(cd.pageSize()));
    // Taken from the strongest directory, while most lines around it describe the primary one; the
    // two can differ when the signature holds several directories.
    if (v >= 3)
        line(QStringLiteral("CDHash=") + kx::codesign::hexText(signature.strongest().cdhash()));
    if (v >= 1) {
        if (cms.isEmpty()) {
            line(QStringLiteral("Signature=adhoc"));
        } else {
            line(QStringLiteral("Signature size=%1").arg(cms.size()));
            // If the CMS data cannot be decoded, the facts stay empty: the size line still
            // appears, but no authority or time follows it.
            const SignatureFacts facts = SignatureFacts::read(cms);
            if (v >= 2)
                for (const QString& authority : facts.authorities)
                    line(QStringLiteral("Authority=") + authority);
            // The time-stamp token's time wins over the signer's own signing time; with neither,
            // no time line is printed.
            if (facts.timestamp.isValid())
                line(QStringLiteral("Timestamp=") + displayDate(facts.timestamp));
            else if (facts.signingTime.isValid())
                line(QStringLiteral("Signed Time=") + displayDate(facts.signingTime));
        }
        const int entries = infoPlistEntries(*item, code);
        // Special slot 1 is the Info.plist hash. A plist with 12 keys still prints "not bound"
        // when that slot is zero, because the signature does not cover it.
        if (!isZero(cd.specialSlotHash(1)) && entries >= 0)
            line(QStringLiteral("Info.plist entries=%1").arg(entries));
        else
            line(QStringLiteral("Info.plist=not bound"));
        line(QStringLiteral("TeamIdentifier=") + (cd.teamIdentifier ? QString::fromUtf8(*cd.teamIdentifier) : QStringLiteral("not set")));
        // Needs both the flag and a stored version; the second test also guards the dereference.
        if ((cd.flags & kx::codesign::cdflags::kRuntime) && cd.runtime)
            line(QStringLiteral("Runtime Version=") + kx::codesign::CodeSigner::versionText(*cd.runtime));
        std::optional<kx::codesign::CodeResources> seal;
        // A seal that does not parse leaves the optional empty and is shown as "none", like an
        // item without a seal.
        if (item->hasSeal)
            if (auto parsed = kx::codesign::CodeResources::parse(item->sealBytes))
                seal = *parsed;
        if (seal && seal->hasFiles2)
            line(QStringLiteral("Sealed Resources version=2 rules=%1 files=%2").arg(seal->rules2.size()).arg(seal->files2.size()));
        else if (seal)
            line(QStringLiteral("Sealed Resources version=1 rules=%1 files=%2").arg(seal->rules.size()).arg(seal->files.size()));
        else
            line(QStringLiteral("Sealed Resources=none"));
        // Slot 2 holds the requirements blob. The size comes from its raw bytes and the count from
        // the parsed set, so a blob without a parsed set shows count 0 with its real size.
        const auto requirements = signature.superBlob().blob(2);
        if (requirements)
            line(QStringLiteral("Internal requirements count=%1 size=%2")
                     .arg(signature.requirements() ? signature.requirements()->entries().size() : 0)
                     .arg(requirements->size()));
        else
            line(QStringLiteral("Internal requirements=none"));
    }
    // An unset option compares unequal to "-", so nothing is printed unless it was asked for.
    if (request.requirementsOutput == QLatin1String("-")) {
        // Every stored requirement; an implicit designated one as a comment.
        const auto& stored = signature.requirements();
        const bool hasDesignated = stored && stored->designated();
        QString text;
        if (!hasDesignated)
            text += "# designated => " + item->designatedRequirementText() + QLatin1Char('\n');
        if (stored) {
            for (const auto& entry : stored->entries())
                text += kx::codesign::requirementTypeName(entry.type) + " => " + entry.requirement.toText() + QLatin1Char('\n');
        }
        writeOut(text.toUtf8());
    }
    // Both spellings write the same XML bytes, with no newline added. Code without entitlements
    // prints nothing and still returns 0.
    if ((request.entitlementsOutput == QLatin1String("-") || request.entitlementsOutput == QLatin1String(":-"))
        && signature.entitlements())
        writeOut(signature.entitlements()->xml());
    return 0;
}

} // namespace kx::tools::codesign
