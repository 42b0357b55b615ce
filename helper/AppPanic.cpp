// The helper's emergency exit: the session log goes where a user can find it
// before the process ends, since a console run leaves nothing else behind.

#include "helper/App.h"
#include "helper/localizedLogging.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FinderActions.h"

#include "platform/core/WriteFully.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/StateRoot.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

kx::FileItem App::writePanicLog()
{
    // Beneath the program's folder as the state root holds it, one folder at
    // a time without following a link, into a file of its own: a link or
    // another file planted at any of these names is never written through.
    using kx::system::HeldFolder;
    using kx::system::StateRoot;
    const auto support = StateRoot::open(StateRoot::Place::ProgramSupport);
    if (!support)
        return {};
    const QDateTime now = QDateTime::currentDateTime();
    int weekYear = 0;
    const int week = now.date().weekNumber(&weekYear);
    const kx::Expected<HeldFolder> panics = HeldFolder::openSubFolder(*support, QStringLiteral("helper panic"), true);
    if (!panics)
        return {};
    const kx::Expected<HeldFolder> folder = HeldFolder::openSubFolder(
        *panics, QStringLiteral("%1%2").arg(weekYear, 4, 10, QLatin1Char('0')).arg(week, 2, 10, QLatin1Char('0')), true);
    if (!folder)
        return {};

    QString name = now.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    if (document && document->sourceApp) {
        const QString application = Tarnkit::nameWithoutExtension(document->sourceApp->file().name());
        if (!application.isEmpty())
            name = application + QLatin1Char(' ') + name;
    }
    // A name that is a link, another user's or not a plain file is passed
    // over for the next free one.
    const kx::Expected<kx::system::OwnWriteFile> file
        = kx::system::openOwnFileToAppend(folder->descriptor(), name + QStringLiteral(".log"), 0600);
    if (!file)
        return {};
    const QString leaf = file->name;
    if (kx::writeFully(file->descriptor.get(), (log->allData() + QLatin1Char('\n')).toUtf8()) != 0)
        return {};
    return kx::FileItem(folder->path() + QLatin1Char('/') + leaf);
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
