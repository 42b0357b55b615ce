// The helper's emergency exit: the session log goes where a user can find it
// before the process ends, since a console run leaves nothing else behind.

#include "helper/App.h"
#include "helper/localizedLogging.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FinderActions.h"

#include <QDateTime>
#include <QDir>

#include <cstdio>
#include <cstdlib>

kx::FileItem App::writePanicLog()
{
    const kx::FileItem support = folderAppSupport();
    if (support.isNull())
        return {};
    const QDateTime now = QDateTime::currentDateTime();
    int weekYear = 0;
    const int week = now.date().weekNumber(&weekYear);
    const kx::FileItem folder = support.child(QStringLiteral("helper panic"))
                                    .child(QStringLiteral("%1%2").arg(weekYear, 4, 10, QLatin1Char('0'))
                                               .arg(week, 2, 10, QLatin1Char('0')));
    if (!QDir().mkpath(folder.nativePath()))
        return {};

    QString name = now.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    if (document && document->sourceApp) {
        const QString application = Tarnkit::nameWithoutExtension(document->sourceApp->file().name());
        if (!application.isEmpty())
            name = application + QLatin1Char(' ') + name;
    }
    const kx::FileItem file = folder.child(name + QStringLiteral(".log"));
    if (!appendTextToFile(file, log->allData() + QLatin1Char('\n')))
        return {};
    return file;
}

void App::quitWithError(int code)
{
    if (!fromIDE) {
        const kx::FileItem file = writePanicLog();
        if (!file.isNull())
            Tarnkit::showInFinder(file);
    }
    std::fflush(nullptr);
    // Ends here, without running the destructors of a run that is half done.
    std::_Exit(code);
}
