// ditto: copies folders and files, and makes and opens PKZip archives.
//
//   ditto [--norsrc] [--noacl] [--noqtn] [--noextattr] [--arch <arch>]… <source>… <destination>
//   ditto -c -k [--sequesterRsrc] [--keepParent] [--arch <arch>]… <source> <archive.zip>
//   ditto -x -k [--noqtn] <archive.zip>… <destination folder>
// (-ck and -xk may be written together.)
#include "platform/tools/common/Interruption.h"
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/common/UniversalFile.h"
#include "platform/tools/ditto/Copier.h"
#include "platform/tools/ditto/ZipArchive.h"
#include "platform/tools/disks/RamDisks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>

namespace kx::tools {

void reportDittoFailure(const QString& path, const QString& reason)
{
    writeErr(QStringLiteral("ditto: %1: %2\n").arg(path, reason));
}

void writeDittoMessage(const QString& text) { writeErr(text); }

} // namespace kx::tools

using namespace kx::tools;

namespace {

constexpr const char* kUsage =
    "Usage: ditto [ <options> ] src [ ... src ] dst\n"
    "\n"
    "    <options> are any of:\n"
    "    -c                         create an archive at dst (by default CPIO format)\n"
    "    -x                         extract src archive(s) to dst\n"
    "    -k                         archive is PKZip\n"
    "    --keepParent               parent directory name src is embedded in dst_archive\n"
    "    --arch archVal             fat files will be thinned to archVal\n"
    "                               multiple -arch options can be specified\n"
    "    --norsrc                   don't preserve resource data\n"
    "    --noextattr                don't preserve extended attributes\n"
    "    --noqtn                    don't preserve quarantine information\n"
    "    --noacl                    don't preserve ACLs\n"
    "    --sequesterRsrc            copy resources via polite directory (PKZip only)\n";

int usage(const QString& problem = {})
{
    if (!problem.isEmpty())
        writeErr(QStringLiteral("ditto: %1\n").arg(problem));
    writeErr(QByteArray(kUsage));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // libzip makes and frees a deflate state for every entry; by default glibc
    // hands the heap's top back after each and the kernel zeroes fresh pages
    // for the next, which took a third of the time of zipping a large bundle.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    QCoreApplication application(argc, argv);
    // A volume link whose disk is gone is removed before a copy or an
    // extraction could write through it.
    kx::tools::disks::removeStaleVolumeLinks();
    const QStringList arguments = application.arguments().mid(1);
    DittoOptions options;
    bool create = false;
    bool extract = false;
    bool pkzip = false;
    QStringList paths;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--norsrc"))
            options.resourceForks = false;
        else if (argument == QLatin1String("--noacl"))
            options.acls = false;
        else if (argument == QLatin1String("--noqtn"))
            options.quarantine = false;
        else if (argument == QLatin1String("--noextattr"))
            options.extendedAttributes = false;
        else if (argument == QLatin1String("--keepParent"))
            options.keepParent = true;
        else if (argument == QLatin1String("--sequesterRsrc"))
            options.sequesterResources = true;
        else if (argument == QLatin1String("--arch")) {
            if (i + 1 >= arguments.size())
                return usage(QStringLiteral("--arch needs an architecture"));
            const QString architecture = arguments[++i];
            if (!isKnownArchitecture(architecture))
                return usage(QStringLiteral("Unknown architecture: ") + architecture);
            options.architectures << architecture;
        } else if (argument.startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("unrecognized option `%1'").arg(argument));
        } else if (argument.startsWith('-') && argument.size() > 1) {
            for (const QChar flag : argument.mid(1)) {
                if (flag == 'c')
                    create = true;
                else if (flag == 'x')
                    extract = true;
                else if (flag == 'k')
                    pkzip = true;
                else
                    return usage(QStringLiteral("illegal option -- %1").arg(flag));
            }
        } else {
            paths << argument;
        }
    }
    if (paths.size() < 2 || (create && extract))
        return usage();
    const QString destination = paths.takeLast();
    if ((create || extract) && !pkzip)
        return usage(QStringLiteral("only PKZip archives (-k) are supported"));
    if (create) {
        if (paths.size() != 1)
            return usage(QStringLiteral("-c takes one source"));
        if (options.architectures.isEmpty())
            return createZip(paths.first(), destination, options) ? 0 : 1;
        // Thinning works on files, not on archive entries: the archive is made
        // of a thinned copy, which the copy mode makes with every mode, link and
        // time kept, under the source's own name so --keepParent stores it.
        QTemporaryDir staging;
        if (!staging.isValid()) {
            reportDittoFailure(staging.path(), staging.errorString());
            return 1;
        }
        const QString copy = staging.filePath(QFileInfo(QDir::cleanPath(paths.first())).fileName());
        if (!Copier(options).run(paths, copy))
            return 1;
        return createZip(copy, destination, options) ? 0 : 1;
    }
    if (extract) {
        // Ctrl-C, SIGTERM and a closed terminal stop an extraction where it
        // stands, its private folder removed and the destination as it was (a
        // commit begun ends first); the run then ends by that signal, as the
        // caller expects.
        options.interrupted = noteInterruptions();
        for (const QString& archive : paths) {
            const bool extracted = extractZip(archive, destination, options);
            if (*options.interrupted && (!extracted || &archive != &paths.constLast()))
                endByInterruption();
            if (!extracted)
                return 1;
        }
        return 0;
    }
    if (pkzip)
        return usage(QStringLiteral("-k needs -c or -x"));
    return Copier(options).run(paths, destination) ? 0 : 1;
}
