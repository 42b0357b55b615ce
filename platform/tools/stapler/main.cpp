// stapler: attaches the notary's ticket to a bundle, disk image or flat
// installer package (staple), or checks the one attached (validate).
//   stapler staple [-q] [-v] <path>
//   stapler validate [-q] [-v] <path>
// Exit status: 0 done; 65 no ticket (staple: the service has no record;
// validate: none stapled or not sound); 66 a kind of item that takes no
// ticket; 64 usage; 73 the ticket cannot be written.
#include "platform/security/NotarizationTicket.h"
#include "platform/security/StaticCode.h"
#include "platform/tools/common/BelievedTexts.h"
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/notary/NotaryService.h"
#include "platform/tools/disks/RamDisks.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

using namespace kx;
using namespace kx::codesign;
using kx::tools::writeErr;
using kx::tools::writeOut;
namespace believed = kx::tools::believed;

namespace {

constexpr int kUsageStatus = 64;
constexpr int kNoTicketStatus = 65;
constexpr int kUnsupportedStatus = 66;

int usage()
{
    writeErr(QByteArray(believed::kStaplerUsage));
    return kUsageStatus;
}

// The kind the way stapler names it in its refusal.
QString kindName(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("Folder");
    if (info.suffix().compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Zip archive");
    return QStringLiteral("Document");
}

// Whether writing the ticket may work: the owner's write bit on the place it
// goes. Checked on the mode rather than by trying, so that a write-protected
// item is refused alike for every user, root included.
bool writable(const StaticCode& code)
{
    const QString place = code.kind() == CodeKind::Bundle ? code.sealRoot() : code.path();
    return QFile::permissions(place) & QFileDevice::WriteOwner;
}

int failed(int status)
{
    writeErr(QString::fromLatin1(believed::kStaplerFailed).arg(status));
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // A volume link whose disk is gone is removed before anything is written through it.
    kx::tools::disks::removeStaleVolumeLinks();
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty())
        return usage();
    const QString command = arguments.takeFirst();
    bool verbose = false;
    QStringList paths;
    for (const QString& argument : arguments) {
        if (argument == QStringLiteral("-v"))
            verbose = true;
        else if (argument == QStringLiteral("-q"))
            continue;
        else if (argument.startsWith(QLatin1Char('-')))
            return usage();
        else
            paths.append(argument);
    }
    if ((command != QStringLiteral("staple") && command != QStringLiteral("validate")) || paths.size() != 1)
        return usage();
    const QString path = paths.first();
    writeOut(QStringLiteral("Processing: %1\n").arg(path).toUtf8());
    if (!QFileInfo::exists(path)) {
        writeErr(QStringLiteral("%1 does not exist.\n").arg(path));
        return kUnsupportedStatus;
    }
    auto code = StaticCode::createWithPath(path);
    const bool package = code && code->kind() == CodeKind::Generic && NotarizationTicket::isPackage(code->bytes());
    if (!code || !(code->kind() == CodeKind::Bundle || code->kind() == CodeKind::DiskImage || package)) {
        writeErr(QStringLiteral("Stapler is incapable of working with %1 files.\n").arg(kindName(path)));
        return kUnsupportedStatus;
    }

    if (command == QStringLiteral("validate")) {
        const CodeCheck check = NotarizationTicket::checkStapled(*code);
        if (!check.ok()) {
            if (!NotarizationTicket::stapled(*code))
                writeErr(QStringLiteral("%1 does not have a ticket stapled to it.\n").arg(path));
            else if (verbose)
                writeErr(QStringLiteral("The ticket stapled to %1 is not valid: %2\n").arg(path, check.reason));
            writeErr(QString::fromLatin1(believed::kStaplerValidateFailed).arg(kNoTicketStatus));
            return kNoTicketStatus;
        }
        writeOut(QByteArray(believed::kStaplerValidateWorked));
        return 0;
    }

    const QByteArray hash = package ? NotarizationTicket::packageDigest(code->bytes()).value_or(QByteArray())
                                    : code->cdhash();
    const QString hex = QString::fromLatin1(hash.left(20).toHex());
    const QString name = QFileInfo(path).fileName();
    notary::NotaryService service;
    if (const QString refused = service.folderRefusal(); !refused.isEmpty()) {
        writeErr(QStringLiteral("stapler: %1\n").arg(refused));
        return failed(kNoTicketStatus);
    }
    const std::optional<QByteArray> ticket = hex.isEmpty() ? std::nullopt : service.ticket(hex);
    if (!ticket) {
        writeErr(QStringLiteral("CloudKit query for %1 (2/%2) failed due to \"Record not found\".\n"
                                "Could not find base64 encoded ticket in response for 2/%2\n")
                     .arg(name, hex));
        return failed(kNoTicketStatus);
    }
    if (verbose)
        writeOut(QStringLiteral("Downloaded ticket has been stored at file://%1.\n").arg(path).toUtf8());
    if (!writable(*code))
        return failed(believed::kStaplerNotWritable);
    auto stapled = NotarizationTicket::staple(path, *ticket);
    if (!stapled) {
        if (verbose)
            writeErr(stapled.error() + QLatin1Char('\n'));
        return failed(believed::kStaplerNotWritable);
    }
    writeOut(QByteArray("The staple and validate action worked!\n"));
    return 0;
}
