// pkgutil: the signature of an installer package.
//
//   pkgutil --check-signature <package>
//   pkgutil --payload-files <package>
//
// The package is read by our xar reader and its signature judged as the
// installer judges it (PackageSignature.h): the RSA signature over the table
// of contents' checksum, then the carried chain to the emulated Mac's
// anchors. Status 0 only for a package whose signature verifies and whose
// chain is trusted, listed with each certificate's expiry and its SHA-256 and
// SHA-1 fingerprints; an expired or untrusted chain is listed under its own
// status, a signature that does not verify is named without a chain, as it
// vouches for none, and each of these exits 1. The payload listing gives each
// component's bill of materials, components in the Distribution's order, "."
// first; a package that cannot be read gives a line on standard error and
// status 1, and one whose table or files fail their checksums (a cut package)
// the status "package is invalid" and status 1. A file is checked by its
// archived checksum where it has one, its extracted one only otherwise. Nothing else of the real tool
// is here. The wordings are believed (BelievedTexts.h).
#include "platform/core/RegularFileOpen.h"
#include "platform/security/Certificate.h"
#include "platform/tools/archive/ProductArchiveReader.h"
#include "platform/tools/archive/Xar.h"
#include "platform/tools/common/BelievedTexts.h"
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/pkgutil/PackageSignature.h"
#include "platform/tools/disks/RamDisks.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <optional>

using namespace kx::tools;
namespace believed = kx::tools::believed;

namespace {

// Captures of the real tool show this status for a package whose certificate has ended.
constexpr const char* kSignedExpired = "   Status: signed by a certificate that has since expired\n";

QString fingerprint(const QByteArray& der, QCryptographicHash::Algorithm algorithm)
{
    const QByteArray digest = QCryptographicHash::hash(der, algorithm).toHex().toUpper();
    QStringList pairs;
    for (qsizetype i = 0; i < digest.size(); i += 2)
        pairs << QString::fromLatin1(digest.mid(i, 2));
    // Sixteen pairs a line, as the tool wraps them.
    QString text;
    for (qsizetype i = 0; i < pairs.size(); i += 16)
        text += QStringLiteral("           ") + pairs.mid(i, 16).join(u' ') + u'\n';
    return text;
}

// The package file's bytes; none, with the tool's message, when it cannot be opened.
// A named pipe or a device is refused at once, never waited on.
std::optional<QByteArray> packageBytes(const QString& path)
{
    QFile file;
    QString reason;
    if (!kx::openRegularFile(path, file, reason)) {
        writeErr(QString::fromLatin1(believed::kPkgutilCannotOpen).arg(path));
        return std::nullopt;
    }
    return file.readAll();
}

int checkSignature(const QString& path)
{
    const std::optional<QByteArray> bytes = packageBytes(path);
    if (!bytes)
        return 1;
    const auto archive = kx::archive::XarArchive::read(QByteArrayView(*bytes));
    QString text = QString::fromLatin1(believed::kPkgutilPackage).arg(QFileInfo(path).fileName());
    // A container whose table or files do not match their checksums (a cut
    // file among them) is invalid; what is no container cannot be opened.
    const auto invalid = [&] {
        writeOut((text + QString::fromLatin1(believed::kPkgutilInvalid)).toUtf8());
        return 1;
    };
    if (!archive) {
        if (archive.error().contains(QLatin1String("checksum")) || archive.error().contains(QLatin1String("past the end")))
            return invalid();
        writeErr(QString::fromLatin1(believed::kPkgutilCannotOpen).arg(path));
        return 1;
    }
    // Every file is checked: by the checksum of its stored bytes where the
    // table states one, so that the work is bounded by what the package
    // holds (a megabyte may inflate to a gigabyte), and otherwise read
    // through, a piece at a time: a payload is never held whole to be judged.
    for (const kx::archive::XarEntry& entry : archive->entries()) {
        if (entry.type != QLatin1String("file"))
            continue;
        if (!entry.archivedSha1.isEmpty()) {
            if (!archive->checkStored(entry))
                return invalid();
            continue;
        }
        auto reader = archive->open(entry);
        if (!reader || !reader->finish())
            return invalid();
    }
    const kx::tools::pkg::PackageSignature signature = kx::tools::pkg::judgeSignature(*archive);
    using Verdict = kx::tools::pkg::SignatureVerdict;
    switch (signature.verdict) {
    case Verdict::Unsigned:
        writeOut((text + QString::fromLatin1(believed::kPkgutilNoSignature)).toUtf8());
        return 1;
    case Verdict::BadSignature:
        writeOut((text + QString::fromLatin1(believed::kPkgutilBadSignature)).toUtf8());
        return 1;
    case Verdict::Expired:
        text += QString::fromLatin1(kSignedExpired);
        break;
    case Verdict::Untrusted:
        text += QString::fromLatin1(believed::kPkgutilSignedUntrusted);
        break;
    case Verdict::DeveloperId:
        text += QString::fromLatin1(believed::kPkgutilSignedDeveloperID);
        break;
    case Verdict::Trusted:
        text += QString::fromLatin1(believed::kPkgutilSignedTrusted);
        break;
    }
    if (const auto& stamped = signature.timestamp)
        text += QString::fromLatin1(believed::kPkgutilTimestamp).arg(stamped->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    text += QString::fromLatin1(believed::kPkgutilChain);
    const QList<kx::security::Certificate>& chain = signature.chain;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        text += QString::fromLatin1(believed::kPkgutilChainEntry).arg(i + 1).arg(chain[i].subjectSummary());
        text += QString::fromLatin1(believed::kPkgutilExpires).arg(chain[i].notAfter().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        text += QString::fromLatin1(believed::kPkgutilFingerprint) + fingerprint(chain[i].der(), QCryptographicHash::Sha256);
        text += QString::fromLatin1(believed::kPkgutilSha1Fingerprint) + fingerprint(chain[i].der(), QCryptographicHash::Sha1);
        text += u'\n';
    }
    writeOut(text.toUtf8());
    return signature.trusted() ? 0 : 1;
}

int damaged(const QString& path, const QString& reason)
{
    writeErr(QString::fromLatin1(believed::kPkgutilDamaged).arg(path, reason));
    return 1;
}

int payloadFiles(const QString& path)
{
    const std::optional<QByteArray> bytes = packageBytes(path);
    if (!bytes)
        return 1;
    const auto archive = kx::archive::XarArchive::read(QByteArrayView(*bytes));
    if (!archive)
        return damaged(path, archive.error());
    const auto components = kx::archive::componentPackages(*archive);
    if (!components)
        return damaged(path, components.error());
    // Everything is read before anything is printed: a damaged package prints
    // no partial listing.
    QByteArray out;
    for (const QString& component : *components) {
        const auto bom = kx::archive::componentFile(*archive, component, QStringLiteral("Bom"), kx::archive::kMostBomBytes);
        if (!bom)
            return damaged(path, bom.error());
        const auto entries = kx::archive::readBom(QByteArrayView(*bom));
        if (!entries)
            return damaged(path, entries.error());
        for (const kx::archive::BomEntry& entry : *entries)
            out += entry.path.toUtf8() + '\n';
    }
    writeOut(out);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A volume link whose disk is gone is removed before anything is written through it.
    kx::tools::disks::removeStaleVolumeLinks();
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 2 && arguments.first() == QLatin1String("--check-signature"))
        return checkSignature(arguments.at(1));
    if (arguments.size() == 2 && arguments.first() == QLatin1String("--payload-files"))
        return payloadFiles(arguments.at(1));
    writeErr(QByteArray(believed::kPkgutilUsage));
    return 1;
}
