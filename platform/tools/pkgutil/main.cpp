// pkgutil: the signature of an installer package.
//
//   pkgutil --check-signature <package>
//
// The package is read by our xar reader; the certificate chain it carries
// (leaf first) is listed with each certificate's expiry and SHA-256
// fingerprint. Nothing else of the real tool is here. The signature itself is
// not verified against the table of contents: the chain is what the callers
// read. The wordings are believed (BelievedTexts.h).
#include "platform/security/Certificate.h"
#include "platform/tools/archive/Xar.h"
#include "platform/tools/common/BelievedTexts.h"
#include "platform/tools/common/SystemTool.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

using namespace kx::tools;
namespace believed = kx::tools::believed;

namespace {

QString fingerprint(const QByteArray& der)
{
    const QByteArray digest = QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex().toUpper();
    QStringList pairs;
    for (qsizetype i = 0; i < digest.size(); i += 2)
        pairs << QString::fromLatin1(digest.mid(i, 2));
    // Sixteen pairs a line, as the tool wraps them.
    QString text;
    for (qsizetype i = 0; i < pairs.size(); i += 16)
        text += QStringLiteral("           ") + pairs.mid(i, 16).join(u' ') + u'\n';
    return text;
}

int checkSignature(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        writeErr(QString::fromLatin1(believed::kPkgutilCannotOpen).arg(path));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const auto archive = kx::archive::XarArchive::read(QByteArrayView(bytes));
    if (!archive) {
        writeErr(QString::fromLatin1(believed::kPkgutilCannotOpen).arg(path));
        return 1;
    }
    QString text = QString::fromLatin1(believed::kPkgutilPackage).arg(QFileInfo(path).fileName());
    if (!archive->isSigned() || archive->certificates().isEmpty()) {
        text += QString::fromLatin1(believed::kPkgutilNoSignature);
        writeOut(text.toUtf8());
        return 1;
    }
    QList<kx::security::Certificate> chain;
    for (const QByteArray& der : archive->certificates())
        if (const auto certificate = kx::security::Certificate::fromData(der))
            chain << *certificate;
    const bool developerID = chain.size() > 1 && chain[1].subjectSummary() == QLatin1String("Developer ID Certification Authority");
    text += QString::fromLatin1(developerID ? believed::kPkgutilSignedDeveloperID : believed::kPkgutilSignedTrusted);
    if (const auto& stamped = archive->signatureTime())
        text += QString::fromLatin1(believed::kPkgutilTimestamp).arg(stamped->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    text += QString::fromLatin1(believed::kPkgutilChain);
    for (qsizetype i = 0; i < chain.size(); ++i) {
        text += QString::fromLatin1(believed::kPkgutilChainEntry).arg(i + 1).arg(chain[i].subjectSummary());
        text += QString::fromLatin1(believed::kPkgutilExpires).arg(chain[i].notAfter().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        text += QString::fromLatin1(believed::kPkgutilFingerprint) + fingerprint(chain[i].der());
        text += u'\n';
    }
    writeOut(text.toUtf8());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 2 || arguments.first() != QLatin1String("--check-signature")) {
        writeErr(QByteArray(believed::kPkgutilUsage));
        return 1;
    }
    return checkSignature(arguments.at(1));
}
