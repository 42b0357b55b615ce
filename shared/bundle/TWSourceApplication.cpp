/*
 * Answers questions about a source that is an app bundle, a folder with an executable or a single
 * file: its name, identifier, version, executable and signing certificate. mtype picks the path in
 * most of them. For a bundle the answers come largely from Info.plist, which info() reads on first
 * need and keeps in minfo until reset(); the other kinds get an empty dictionary there and fall
 * back on the signature or the file name. The name and the certificate are kept apart from minfo,
 * so reset() leaves them as they are.
 */
#include "shared/bundle/TWSourceApplication.h"

#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/SecStaticCode.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/folderitemReference.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/RuntimeException.h"

namespace {

// A null item is stored as no reference at all, which itemOf() turns back into a null item, so
// setters and getters agree on "none".
std::shared_ptr<folderitemReference> referenceTo(const kx::FileItem& item)
{
    if (item.isNull())
        return nullptr;
    return std::make_shared<folderitemReference>(item, false);
}

kx::FileItem itemOf(const std::shared_ptr<folderitemReference>& reference)
{
    return reference ? reference->folderitemValue() : kx::FileItem();
}

QString textOf(Foundation::NSMutableDictionary& dictionary, const QString& key)
{
    return dictionary.value(key).toString();
}

} // namespace

TWSourceApplication::TWSourceApplication() = default;
TWSourceApplication::~TWSourceApplication() = default;

kx::FileItem TWSourceApplication::file() const
{
    return itemOf(mfile);
}

void TWSourceApplication::setFile(const kx::FileItem& item)
{
    mfile = referenceTo(item);
}

QString TWSourceApplication::givenPath() const
{
    return mfile ? mfile->originalPath : QString();
}

kx::FileItem TWSourceApplication::contentsFolder() const
{
    return itemOf(mcontentsFolder);
}

void TWSourceApplication::setContentsFolder(const kx::FileItem& folder)
{
    mcontentsFolder = referenceTo(folder);
}

// Only a bundle has a property list here; for the other two kinds this is the executable or the
// file itself, so check mtype before writing to it.
kx::FileItem TWSourceApplication::InfoFile() const
{
    switch (mtype) {
    case appBundle: {
        const kx::FileItem contents = contentsFolder();
        return contents.isNull() ? kx::FileItem() : contents.child(QStringLiteral("Info.plist"));
    }
    case executableFolder:
        return mexecutableFile;
    case singleFile:
        return file();
    }
    return {};
}

std::shared_ptr<Foundation::NSMutableDictionary> TWSourceApplication::info()
{
    // Only a dictionary that was obtained is kept: while a bundle's Info.plist is missing or gives
    // none, each call tries again.
    if (minfo)
        return minfo;
    switch (mtype) {
    case executableFolder:
    case singleFile:
        // Empty but not null, so callers look up keys as usual, find none and go on to their own
        // fallback.
        minfo = Foundation::NSMutableDictionary::createWithCapacity(1);
        break;
    case appBundle:
        if (const kx::FileItem infoFile = InfoFile(); !infoFile.isNull() && infoFile.exists())
            minfo = Foundation::NSMutableDictionary::createWithFile(infoFile, minfoReadError);
        break;
    }
    return minfo;
}

QString TWSourceApplication::identifier()
{
    const std::shared_ptr<Foundation::NSMutableDictionary> dictionary = info();
    // The property list wins over the signature, and the key's presence decides, not its text. A
    // bundle with neither has no identifier, while the other kinds end with a file name.
    if (dictionary && dictionary->hasKey(QStringLiteral("CFBundleIdentifier")))
        return textOf(*dictionary, QStringLiteral("CFBundleIdentifier"));
    if (const kx::FileItem item = file(); !item.isNull()) {
        if (const auto code = Security::SecStaticCode::createWithPath(item)) {
            const QString signedIdentifier = code->identifier();
            if (!signedIdentifier.isEmpty())
                return signedIdentifier;
        }
    }
    switch (mtype) {
    case singleFile:
        return file().name();
    case executableFolder:
        return mexecutableFile.name();
    case appBundle:
        break;
    }
    return {};
}

kx::FileItem TWSourceApplication::executableFile()
{
    switch (mtype) {
    case singleFile:
        return file();
    case executableFolder:
        return mexecutableFile;
    case appBundle: {
        const std::shared_ptr<Foundation::NSMutableDictionary> dictionary = info();
        if (!dictionary)
            return {};
        const QString executable = textOf(*dictionary, QStringLiteral("CFBundleExecutable"));
        const kx::FileItem contents = contentsFolder();
        if (executable.isEmpty() || contents.isNull())
            return {};
        // The MacOS folder is resolved first and the executable looked up inside the result, so
        // either of the two may be an alias. A null item at any step ends the search with none.
        const kx::FileItem macOS = kx::FileItem::resolvingAlias(contents.child(QStringLiteral("MacOS")).nativePath());
        if (macOS.isNull())
            return {};
        return kx::FileItem::resolvingAlias(macOS.child(executable).nativePath());
    }
    }
    return {};
}

QString TWSourceApplication::name()
{
    // An empty result does not count as known, so the name is looked for again on the next call.
    if (!mName.isEmpty())
        return mName;
    QString found;
    try {
        switch (mtype) {
        case singleFile:
            found = file().name();
            break;
        case executableFolder:
            found = mexecutableFile.name();
            break;
        case appBundle:
            if (const std::shared_ptr<Foundation::NSMutableDictionary> dictionary = info()) {
                found = textOf(*dictionary, QStringLiteral("CFBundleDisplayName"));
                if (found.isEmpty())
                    found = textOf(*dictionary, QStringLiteral("CFBundleName"));
            }
            // Reached when there is no dictionary or both keys are empty; "Demo.app" then gives
            // "Demo".
            if (found.isEmpty())
                found = Tarnkit::nameWithoutExtension(file());
            break;
        }
    } catch (const kx::NilObjectException&) {
        // A source whose item has gone: what was found so far.
    }
    mName = found;
    return mName;
}

QString TWSourceApplication::version()
{
    const std::shared_ptr<Foundation::NSMutableDictionary> dictionary = info();
    if (!dictionary)
        return {};
    const QString shortVersion = textOf(*dictionary, QStringLiteral("CFBundleShortVersionString")).trimmed();
    const QString build = textOf(*dictionary, QStringLiteral("CFBundleVersion")).trimmed();
    // "2.1" and "45" give "2.1 (45)"; with only one of them, that one stands alone. Both were
    // trimmed first, so a value of nothing but spaces counts as absent.
    if (!shortVersion.isEmpty() && !build.isEmpty())
        return shortVersion + QStringLiteral(" (") + build + QLatin1Char(')');
    return shortVersion.isEmpty() ? build : shortVersion;
}

QString TWSourceApplication::minimumOSVersion()
{
    const std::shared_ptr<Foundation::NSMutableDictionary> dictionary = info();
    return dictionary ? textOf(*dictionary, QStringLiteral("LSMinimumSystemVersion")) : QString();
}

bool TWSourceApplication::writeplist(QString& error)
{
    // Without the type check, InfoFile() would name the executable itself for the other kinds and
    // the dictionary would be written over it. minfo is used directly, so a list nobody has asked
    // for is not read just to be written back. These early returns leave `error` untouched.
    if (mtype != appBundle || !minfo)
        return false;
    const kx::FileItem infoFile = InfoFile();
    if (infoFile.isNull())
        return false;
    return minfo->writeToFile(infoFile, 100, error);
}

bool TWSourceApplication::hasChanged()
{
    const kx::FileItem item = file();
    if (item.isNull() || !item.exists())
        return false;
    const std::optional<kx::DateTime> modified = item.modificationDate();
    if (!modified)
        return false;
    // Any difference counts, an earlier time too, as when an older copy has been put in place. A
    // missing file or an unreadable date is reported above as unchanged.
    return modified->secondsSinceEpoch() != mlastRead;
}

void TWSourceApplication::reset()
{
    // The next info() reads the file again. Changes not yet written are lost to this object, even
    // if a caller still holds the old dictionary.
    minfo = nullptr;
}

Security::SecCertificateRef TWSourceApplication::signingSecCertificate()
{
    if (msigningcert)
        return msigningcert;
    if (const kx::FileItem item = file(); !item.isNull()) {
        if (const auto code = Security::SecStaticCode::createWithPath(item)) {
            const auto chain = code->certificates();
            // The chain starts with the signer's own certificate, followed by its issuers. Without
            // a chain nothing is kept, and the next call reads the signature again.
            if (chain && !chain->isEmpty())
                msigningcert = std::make_shared<Security::SecCertificate>(chain->first());
        }
    }
    return msigningcert;
}

std::shared_ptr<DocumentCertificate> TWSourceApplication::signingCertificate()
{
    Security::SecCertificateRef certificate = signingSecCertificate();
    if (!certificate)
        return nullptr;
    // Only the local reference is moved from; msigningcert keeps its own.
    return std::make_shared<Security::DocumentCertificateAdapter>(std::move(certificate));
}

// 0 covers several cases alike: no certificate, another issuer, or a status not listed below.
qint64 TWSourceApplication::channelID()
{
    const Security::SecCertificateRef certificate = signingSecCertificate();
    if (!certificate)
        return 0;
    const QString issuer = certificate->issuedBy();
    if (Tarnkit::sameText(issuer, QStringLiteral("Developer ID Certification Authority")))
        return 1;
    if (Tarnkit::sameText(issuer, QStringLiteral("Apple Worldwide Developer Relations Certification Authority"))) {
        // This issuer signs more than one kind of certificate, so the status has to tell them
        // apart: 2 gives 2, and 3 gives 8.
        switch (certificate->codesignStatus()) {
        case 2:
            return 2;
        case 3:
            return 8;
        default:
            return 0;
        }
    }
    return 0;
}
