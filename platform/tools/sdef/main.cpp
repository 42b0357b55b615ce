// sdef <application>: prints the scripting definition of an application
// bundle, the file its Info.plist names under "OSAScriptingDefinition" inside
// Contents/Resources (".sdef" added when the name has no such ending).
//
// An application without one, or whose definition cannot be read, gets a
// message on standard error and exit status 1. The name must stay inside the
// bundle's Resources folder: a name that climbs out ("../../x") counts as no
// definition, so the tool never prints a file the bundle does not hold.
//
// Only bundles are read; the real tool also reads definitions compiled into
// older applications, which this machine's fixtures never have.
#include "platform/tools/common/BelievedTexts.h"
#include "platform/tools/common/SystemTool.h"

#include "platform/foundation/PropertyListFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace kx::tools;

namespace {

int noDefinition(const QString& application)
{
    writeErr(QString::fromLatin1(believed::kSdefNoDefinition).arg(application));
    return believed::kSdefFailureStatus;
}

// The definition file the bundle names, confined to its Resources folder;
// empty when it names none or one outside.
QString definitionPath(const QString& bundle)
{
    const auto info = kx::ns::PropertyListFile::readDictionary(bundle + QStringLiteral("/Contents/Info.plist"));
    if (!info)
        return {};
    QString name = (*info)->stringValueForKey(QStringLiteral("OSAScriptingDefinition"));
    if (name.trimmed().isEmpty())
        return {};
    if (!name.endsWith(QLatin1String(".sdef"), Qt::CaseInsensitive))
        name += QStringLiteral(".sdef");
    const QString resources = QDir(bundle + QStringLiteral("/Contents/Resources")).canonicalPath();
    if (resources.isEmpty())
        return {};
    const QString file = QFileInfo(resources + QLatin1Char('/') + name).canonicalFilePath();
    if (file.isEmpty() || !file.startsWith(resources + QLatin1Char('/')))
        return {};
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 1) {
        writeErr(QByteArray(believed::kSdefUsage));
        return believed::kSdefFailureStatus;
    }
    const QString given = arguments.first();
    const QString path = definitionPath(QFileInfo(given).absoluteFilePath());
    if (path.isEmpty())
        return noDefinition(given);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return noDefinition(given);
    writeOut(file.readAll());
    return 0;
}
