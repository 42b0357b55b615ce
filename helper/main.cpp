// kxhelper: the console program that modifies, signs and verifies one
// application bundle for the GUI or for a build script. Its exit status is the
// run's (see App::ExitStatus); an exception that no step caught is reported
// and ends it with -2.
#include "helper/App.h"
#include "helper/HelperStartup.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SystemLog.h"
#include "platform/core/Workers.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/StateRoot.h"

#include <QCoreApplication>
#include <QStringList>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace {

QString demangled(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString text = QString::fromUtf8(status == 0 && readable ? readable : name);
    std::free(readable);
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    // A wrap's steps each hold a large bundle's state in turn: what one frees goes back.
    kx::keepBigBlocksApart();
    QCoreApplication core(argc, argv);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // What earlier runs killed part-way left in the temporary folder.
    kx::system::removeAbandonedStagingFolders();
    // Named once at the start, never removed unasked; a private folder that
    // could be another user's is not used, and says so.
    kx::system::StateRoot::libraryFault();
    if (const QString line = kx::system::keptCopiesLine(); !line.isEmpty())
        kx::SystemLog::write(line);
    App& app = App::instance();
    int status = App::kExitNormal;
    try {
        kxhelper::startHelper();
        status = app.Event_Run(arguments);
    } catch (const kx::RuntimeException& exception) {
        status = app.Event_UnhandledException(QStringLiteral("kx.") + exception.className(), exception.errorNumber(),
                                              {}, exception.message());
    } catch (const std::exception& exception) {
        status = app.Event_UnhandledException(demangled(typeid(exception).name()), 0, {},
                                              QString::fromUtf8(exception.what()));
    } catch (...) {
        status = app.Event_UnhandledException(QStringLiteral("unknown exception"), 0, {}, {});
    }
    App::endInstance();
    return status;
}
