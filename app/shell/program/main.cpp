// The GUI program: the web view's preparations (before the application
// object exists), the widgets application, the program's own application
// object and its wiring list; the application's open event starts everything
// else.
#include "app/shell/App.h"
#include "app/shell/ProgramLog.h"
#include "app/shell/ProgramWiring.h"

#include "platform/foundation/UnansweredMessages.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/PrivateFiles.h"
#include "platform/system/StateRoot.h"
#include "platform/ui/web/HTMLViewer.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/Log.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The program's own folders in the user's Library bear its bundle's
    // identifier, before anything reaches one.
    kx::system::StateRoot::nameProgramPlaces([] { return Tarnkit::infoBundleIdentifier(); });
    // The notary password is held in memory while the program runs.
    kx::system::keepOutOfCoreDumps();
    // A message no class answers answers nothing and the program goes on; the
    // log says so once per class and selector, so a missing method shows.
    kx::ns::setUnansweredMessageHook(kx::ns::logFirstOfEach(&Tarnkit::log));
    kx::ui::HTMLViewer::prepareApplication();
    QApplication application(argc, argv);
    App app;
    ProgramWiring::wire(app);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    // One program per user: a later launch hands its arguments over and ends.
    if (!app.listenForDeliveries(arguments))
        return 0;
    // The developers' lines go to the program's log file from here on, not
    // to the terminal.
    ProgramLog::start();
    // What earlier runs killed part-way left in the temporary folder.
    kx::system::removeAbandonedStagingFolders();
    // A private folder that could be another user's is not used, and says
    // so once; the kept copies are named by the start, which knows the runs
    // it resumes.
    kx::system::StateRoot::libraryFault();
    // A logout's SIGTERM, a closed session's SIGHUP and Ctrl+C's SIGINT end
    // the program as Quit does, not as a crash.
    app.quitOnSignals();
    return app.run(arguments);
}
