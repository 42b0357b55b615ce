/*
 * Builds a snapshot of the code at a path and reports the identity and signing details it carries.
 * StaticCode::createWithPath finds the bundle's shape and main executable if the path is a folder,
 * loads the bytes, and turns them into pieces by trying Mach-O first, then disk image, then
 * signature blobs in extended attributes. A piece's signatureOffset says that a signature is
 * present, its `signature` that it was parsed, and its `problem` why it was not. The accessors and
 * signingInformation then work from the pieces, most of them from the first alone.
 */
#include "platform/security/StaticCode.h"

#include "platform/core/Clock.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"
#include "platform/security/CmsReader.h"
#include "platform/security/CodeOnDisk.h"
#include "platform/security/DiskImageTrailer.h"
#include "platform/security/FileDigests.h"
#include "platform/security/SignatureAttributes.h"
#include "platform/security/StaticCodeRequirement.h"

#include <QTimeZone>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace kx::codesign {

std::optional<QByteArray> readWholeFile(const QString& path)
{
    // A deep check reads every nested item's executable: most are read by
    // one open, status and read. The open does not wait, so a pipe put in a
    // file's place reads as what it holds now instead of holding the check
    // until something writes to it; only a regular file is read again whole.
    QByteArray whole;
    if (readWholeRegularFileAt(AT_FDCWD, QFile::encodeName(path), whole, O_NONBLOCK))
        return whole;
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

namespace {

ns::Ref<ns::Dictionary> readPlist(const QByteArray& bytes)
{
    // Empty bytes and bytes that do not parse both give null, which plistText turns into an empty
    // string. A missing Info.plist and a broken one therefore take the same path in
    // createWithPath.
    if (bytes.isEmpty())
        return nullptr;
    auto read = ns::PropertyListSerialization::propertyListWithData(bytes);
    return read ? ns::refCast<ns::Dictionary>(*read) : nullptr;
}

QString plistText(const ns::Dictionary* dictionary, const QString& key)
{
    if (!dictionary)
        return {};
    return dictionary->stringValueForKey(key);
}

// Fills either `signature` or `problem`, never both. The caller sets signatureOffset itself, so
// that a signature which fails to parse still counts as present.
void readSignature(StaticCode::Piece& piece, QByteArrayView signatureBytes)
{
    auto signature = CodeSignature::parse(signatureBytes);
    if (signature)
        piece.signature = std::move(*signature);
    else
        piece.problem = signature.error();
}

} // namespace

QString linkText(const QString& path)
{
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer.data(), size_t(buffer.size()));
    // readlink does not end the text with a zero byte, so its returned length alone says where the
    // link text stops. A negative result, as for a path that is not a link, gives an empty string.
    return length < 0 ? QString() : QFile::decodeName(buffer.left(qsizetype(length)));
}

Expected<StaticCode, CodeCheck> StaticCode::createWithPath(const QString& path)
{
    const QFileInfo info(path);
    const CodeOnDisk disk = CodeOnDisk::inspect(path);
    // A link whose target is gone passes this test, since the link itself is there, and fails
    // later when its bytes cannot be read.
    if (path.isEmpty() || (!disk.exists && !disk.isSymLink))
        return Unexpected(CodeCheck::failure(errSecCSStaticCodeNotFound, QStringLiteral("nothing at %1").arg(path)));
    StaticCode code;
    // Makes the path absolute without following links, so a later change of working directory does
    // not affect the object.
    code.m_path = info.absoluteFilePath();
    code.m_executablePath = code.m_path;

    if (disk.isFolder) {
        const QDir dir(code.m_path);
        code.m_kind = CodeKind::Bundle;
        // The order decides for folders that match more than one shape: one with
        // Contents/Info.plist and also a Versions/Current link is app-like, and a root Info.plist
        // counts only when neither of the others is found.
        if (disk.hasContentsInfoPlist || disk.hasContentsMacOS) {
            code.m_shape = BundleShape::AppLike;
            code.m_sealRoot = dir.filePath(QStringLiteral("Contents"));
            code.m_infoPlistRelative = QStringLiteral("Info.plist");
        } else if (disk.hasCurrentLink) {
            if (disk.currentVersion.isEmpty())
                return Unexpected(CodeCheck::failure(errSecCSBadBundleFormat, QStringLiteral("Versions/Current does not name a version")));
            code.m_shape = BundleShape::Framework;
            // Names the version itself, such as Versions/A, instead of going through the Current
            // link, so seal paths stay tied to that version if the link is changed later.
            code.m_sealRoot = dir.filePath(QStringLiteral("Versions/") + disk.currentVersion);
            code.m_infoPlistRelative = QStringLiteral("Resources/Info.plist");
        } else if (disk.hasRootInfoPlist) {
            code.m_shape = BundleShape::Shallow;
            code.m_sealRoot = code.m_path;
            code.m_infoPlistRelative = QStringLiteral("Info.plist");
        } else {
            return Unexpected(CodeCheck::failure(errSecCSBadBundleFormat, QStringLiteral("%1 is a folder but not a bundle").arg(path)));
        }
        const QDir root(code.m_sealRoot);
        // An Info.plist that cannot be read becomes empty bytes, not an error. A framework can
        // still go on with the executable name taken from its folder; the other shapes stop below
        // for want of a name.
        code.m_infoPlist = readWholeFile(root.filePath(code.m_infoPlistRelative)).value_or(QByteArray());
        const ns::Ref<ns::Dictionary> plist = readPlist(code.m_infoPlist);
        QString executable = plistText(plist.get(), QStringLiteral("CFBundleExecutable"));
        // Foo.framework without a CFBundleExecutable entry is taken to have the executable Foo.
        if (executable.isEmpty() && code.m_shape == BundleShape::Framework)
            executable = info.completeBaseName();
        // The name comes from the bundle and is joined to a folder path, so a slash or ".." is
        // refused: either could lead to a file elsewhere. A name of "." gets through here but
        // fails the isFile test, being a folder.
        if (executable.isEmpty() || executable.contains(QLatin1Char('/')) || executable == QStringLiteral(".."))
            return Unexpected(CodeCheck::failure(errSecCSNoMainExecutable, QStringLiteral("the Info.plist names no main executable")));
        // App-like bundles keep the executable one level down, as in Contents/MacOS/Foo; the other
        // shapes keep it directly in the seal root, as in Versions/A/Foo.
        code.m_executablePath = code.m_shape == BundleShape::AppLike ? root.filePath(QStringLiteral("MacOS/") + executable)
                                                                     : root.filePath(executable);
        if (!QFileInfo(code.m_executablePath).isFile())
            return Unexpected(CodeCheck::failure(errSecCSNoMainExecutable, QStringLiteral("the main executable %1 is missing").arg(code.m_executablePath)));
    }

    const std::optional<QByteArray> bytes = readWholeFile(code.m_executablePath);
    if (!bytes)
        return Unexpected(CodeCheck::failure(errSecCSStaticCodeNotFound, QStringLiteral("%1 cannot be read").arg(code.m_executablePath)));
    code.m_bytes = *bytes;

    // Three outcomes: no value means the bytes are not Mach-O and the next formats are tried, an
    // error means a broken Mach-O and ends the read, and a value gives the slices. A bundle keeps
    // its kind whatever its executable turns out to be.
    if (std::optional<Expected<MachOFile>> macho = readMachO(code.m_bytes)) {
        if (!*macho)
            return Unexpected(CodeCheck::failure(errSecCSBadObjectFormat, macho->error()));
        if (code.m_kind != CodeKind::Bundle)
            code.m_kind = CodeKind::MachO;
        code.m_universal = (*macho)->universal;
        for (const MachOSlice& slice : (*macho)->slices) {
            Piece piece;
            piece.architecture = slice.architecture;
            piece.offset = slice.offset;
            piece.size = slice.size;
            piece.isExecutable = slice.isExecutable();
            piece.boundInfoPlist = slice.infoPlist;
            if (slice.signatureOffset) {
                // Set before parsing, because isSigned goes by this offset. A slice with a damaged
                // signature must not pass for an unsigned one.
                piece.signatureOffset = slice.signatureOffset;
                const QByteArrayView sliceBytes = QByteArrayView(code.m_bytes).sliced(qsizetype(slice.offset), qsizetype(slice.size));
                // A signature placed wrongly is not sliced at all, since sliced() requires a range
                // that lies within its view.
                if (!slice.placementProblem.isEmpty())
                    piece.problem = slice.placementProblem;
                else
                    readSignature(piece, sliceBytes.sliced(qsizetype(*slice.signatureOffset), qsizetype(slice.signatureSize)));
                // Makes sure a present signature that was not parsed has a reason, even if the
                // parser's error text was empty.
                if (!piece.signature && piece.problem.isEmpty())
                    piece.problem = QStringLiteral("unreadable signature");
            }
            code.m_pieces.append(piece);
        }
        return code;
    }

    // A bundle's executable is not tried as a disk image; if it is not Mach-O, its signature is
    // looked for in the extended attributes below.
    if (code.m_kind != CodeKind::Bundle
        && CodeOnDisk::classify(code.m_bytes, CodeOnDisk::validatorLimits).kind == CodeKind::DiskImage) {
        code.m_kind = CodeKind::DiskImage;
        const qsizetype trailerAt = code.m_bytes.size() - DiskImageTrailer::kSize;
        code.m_trailer = code.m_bytes.mid(trailerAt);
        const std::uint64_t offset = DiskImageTrailer::signatureOffsetField(code.m_trailer);
        const std::uint64_t size = DiskImageTrailer::signatureLengthField(code.m_trailer);
        Piece piece;
        if (offset != 0 || size != 0) {
            // Written as a subtraction because offset + size could wrap around in 64 bits; the
            // first test keeps the subtraction from going below zero. With the trailer at 10000,
            // an offset of 9000 and a size of 1200 fail, as only 1000 bytes remain.
            if (offset > std::uint64_t(trailerAt) || size > std::uint64_t(trailerAt) - offset) {
                piece.problem = QStringLiteral("the image's signature lies outside the image");
                // Any value here marks the signature as present. Left unset, the image would look
                // unsigned and `problem` would contradict isSigned.
                piece.signatureOffset = 0;
            } else {
                piece.signatureOffset = offset;
                piece.size = offset;
                readSignature(piece, QByteArrayView(code.m_bytes).sliced(qsizetype(offset), qsizetype(size)));
            }
        } else {
            piece.size = std::uint64_t(trailerAt);
        }
        code.m_pieces.append(piece);
        return code;
    }

    // Any other file: the blobs are in extended attributes.
    if (code.m_kind != CodeKind::Bundle)
        code.m_kind = CodeKind::Generic;
    Piece piece;
    piece.size = std::uint64_t(code.m_bytes.size());
    const SuperBlob blobs = readSignatureAttributes(code.m_executablePath);
    if (!blobs.entries().isEmpty()) {
        // The blobs lie outside the file, so the signed code runs to its very end: a 300-byte
        // script gets size 300 and signatureOffset 300.
        piece.signatureOffset = piece.size;
        // Attributes without a CodeDirectory still count as a signature, one that cannot be read.
        // SignedItem treats the same file as unsigned.
        if (!blobs.contains(0))
            piece.problem = QStringLiteral("the signature attributes hold no CodeDirectory");
        else
            readSignature(piece, blobs.serialize());
    }
    code.m_pieces.append(piece);
    return code;
}

// Tests for presence, not for readability: a piece with a `problem` counts as signed. Callers that
// need the parsed signature must test `signature` as well, as designatedRequirement does.
bool StaticCode::isSigned() const
{
    if (m_pieces.isEmpty())
        return false;
    for (const Piece& piece : m_pieces)
        if (!piece.signatureOffset)
            return false;
    return true;
}

QByteArray StaticCode::cdhash() const
{
    if (m_pieces.isEmpty() || !m_pieces.first().signature)
        return {};
    return m_pieces.first().signature->strongest().cdhash();
}

// Pieces whose signature could not be parsed are passed over, so the list can be shorter than the
// pieces suggest, and a hash's position does not tell its piece.
QList<QByteArray> StaticCode::allCdhashes() const
{
    QList<QByteArray> hashes;
    for (const Piece& piece : m_pieces)
        if (piece.signature)
            for (const CodeSignature::Directory& directory : piece.signature->codeDirectories())
                hashes.append(directory.cdhash());
    return hashes;
}

std::optional<Requirement> StaticCode::designatedRequirement() const
{
    // One unsigned slice is enough to give no requirement, even if the first slice stores one.
    // Beyond that, the first piece's stored requirement speaks for all, and the implicit one
    // accepts the hash of any piece.
    if (!isSigned() || m_pieces.isEmpty() || !m_pieces.first().signature)
        return std::nullopt;
    const CodeSignature& signature = *m_pieces.first().signature;
    if (signature.requirements())
        if (std::optional<Requirement> stored = signature.requirements()->designated())
            return stored;
    const QList<QByteArray> hashes = allCdhashes();
    if (hashes.isEmpty())
        return std::nullopt;
    return Requirement::cdhashes(hashes);
}

SigningInformation StaticCode::signingInformation() const
{
    return signingInformation(true);
}

SigningInformation StaticCode::signingInformation(bool withSigner) const
{
    SigningInformation info;
    info.mainExecutable = m_executablePath;
    info.infoPlist = readPlist(m_infoPlist);
    QStringList architectures;
    for (const Piece& piece : m_pieces)
        architectures.append(piece.architecture);
    const QString machO = QStringLiteral("Mach-O %1 (%2)").arg(m_universal ? QStringLiteral("universal") : QStringLiteral("thin"),
                                                              architectures.join(QLatin1Char(' ')));
    // Only Mach-O pieces carry an architecture, so an empty one on the first piece means the
    // bundle's executable is some other file, such as a script.
    const bool isMachO = !m_pieces.isEmpty() && !m_pieces.first().architecture.isEmpty();
    switch (m_kind) {
    case CodeKind::MachO: info.format = machO; break;
    case CodeKind::DiskImage: info.format = QStringLiteral("disk image"); break;
    case CodeKind::Generic: info.format = QStringLiteral("generic"); break;
    case CodeKind::Bundle:
        // Goes by the folder's suffix alone, in any letter case, and not by its shape: an app-like
        // folder named Foo.bundle is reported as a plain bundle.
        info.format = (QFileInfo(m_path).suffix().compare(QStringLiteral("app"), Qt::CaseInsensitive) == 0 ? QStringLiteral("app bundle")
                                                                                                      : QStringLiteral("bundle"))
            + (isMachO ? QStringLiteral(" with ") + machO : QStringLiteral(" with generic"));
        break;
    }
    // Code without a readable first signature keeps the path, Info.plist and format gathered so
    // far, with isSigned false. isSigned() is false for an empty list, so first() is not reached
    // without a piece.
    if (!isSigned() || !m_pieces.first().signature)
        return info;
    const CodeSignature& signature = *m_pieces.first().signature;
    const CodeDirectory& cd = signature.primary().directory;
    info.isSigned = true;
    info.source = QStringLiteral("embedded");
    info.identifier = QString::fromUtf8(cd.identifier);
    info.teamIdentifier = cd.teamIdentifier ? QString::fromUtf8(*cd.teamIdentifier) : QString();
    info.flags = cd.flags;
    info.runtimeVersion = cd.runtime;
    info.cdhash = cdhash();
    info.cdhashes = allCdhashes();
    // The XML form is preferred. With only the DER form present, the entitlements are filled in
    // but entitlementsXml stays empty.
    if (signature.entitlements()) {
        info.entitlementsXml = signature.entitlements()->xml();
        info.entitlements = signature.entitlements()->plist();
    } else if (signature.entitlementsDer()) {
        info.entitlements = signature.entitlementsDer()->plist();
    }
    if (signature.requirements()) {
        QStringList lines;
        for (const RequirementSet::Entry& entry : signature.requirements()->entries())
            lines.append(requirementTypeName(entry.type) + QStringLiteral(" => ") + entry.requirement.toText());
        info.requirementsText = lines.join(QLatin1Char('\n'));
    }
    // Kept optional because judging the certificate chain is costly. Code without a CMS, such as
    // an ad-hoc signature, leaves the times and certificates unset.
    if (withSigner) {
        if (const std::optional<CmsReader> cms = firstCms()) {
            info.signingTime = cms->signingTime();
            info.timestamp = cms->timestamp();
            // The chain is judged at the time-stamp's moment, so a certificate that has expired
            // since then is still judged as of the signing. The signer's own signingTime is
            // reported but not used for this; without a time-stamp the current time counts.
            const QDateTime moment = cms->timestamp().value_or(QDateTime::fromMSecsSinceEpoch(Clock::current().wallMilliseconds(), Qt::UTC));
            info.certificates = cms->chain(moment).certificates;
        }
    }
    return info;
}

} // namespace kx::codesign
