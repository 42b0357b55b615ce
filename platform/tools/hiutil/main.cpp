// hiutil: the help indexing tool, in the two forms the help book builder
// runs. "-I corespotlight -Cavf <index> <folder>" indexes the .html/.htm pages
// under the folder (titles and named anchors) into the index file;
// "-I corespotlight -Af <index>" lists the index's anchors on stdout. Flags
// may be joined ("-Cavf") or apart; f takes the next argument. Failures are
// told on stderr with exit status 1.
#include "HelpIndex.h"

#include "platform/tools/common/BelievedTexts.h"
#include "platform/tools/common/SystemTool.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

using namespace kx::tools;

namespace {

int fail(const QString& text)
{
    writeErr(text);
    return believed::kHiutilFailed;
}

int usage()
{
    return fail(QString::fromUtf8(believed::kHiutilUsage));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    bool create = false;
    bool list = false;
    QString indexType;
    QString indexFile;
    QStringList operands;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() < 2) {
            operands.append(argument);
            continue;
        }
        if (argument == QStringLiteral("-I")) {
            if (++i >= arguments.size())
                return usage();
            indexType = arguments[i];
            continue;
        }
        for (qsizetype k = 1; k < argument.size(); ++k) {
            switch (argument[k].toLatin1()) {
            case 'C': create = true; break;
            case 'A': list = true; break;
            case 'a': // anchors are always indexed
            case 'v': // nothing more to tell
                break;
            case 'f':
                if (++i >= arguments.size())
                    return usage();
                indexFile = arguments[i];
                break;
            default:
                return usage();
            }
        }
    }
    if (!indexType.isEmpty() && indexType != QStringLiteral("corespotlight"))
        return fail(QString::fromUtf8(believed::kHiutilUnknownIndexType).arg(indexType));
    if (create == list || indexFile.isEmpty())
        return usage();

    if (create) {
        if (operands.size() != 1)
            return usage();
        const QString folder = operands.first();
        if (!QFileInfo(folder).isDir())
            return fail(QString::fromUtf8(believed::kHiutilNoFolder).arg(folder));
        QString error;
        if (!hiutil::writeIndex(hiutil::indexFolder(folder), indexFile, error))
            return fail(QString::fromUtf8(believed::kHiutilWriteFailed).arg(indexFile, error));
        return 0;
    }

    if (!operands.isEmpty())
        return usage();
    const std::optional<QList<hiutil::IndexedPage>> pages = hiutil::readIndex(indexFile);
    if (!pages)
        return fail(QString::fromUtf8(believed::kHiutilBadIndex).arg(indexFile));
    QByteArray listing;
    for (const hiutil::IndexedPage& page : *pages)
        for (const QString& anchor : page.anchors)
            listing += QString::fromUtf8(believed::kHiutilAnchorLine).arg(anchor, page.path).toUtf8();
    writeOut(listing);
    return 0;
}
