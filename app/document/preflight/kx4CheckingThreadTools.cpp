// The row "Tools": whether Xcode and the command-line tools of signing,
// packing and submission are installed and usable. The developer-tools probe
// runs its commands on the main thread while the run waits; its findings
// become the row's records there, then the run goes on.
#include "app/document/preflight/kx4CheckingThread.h"

#include "app/document/preflight/XcodeToolsProbe.h"

#include <QMetaObject>

namespace {

const QString kCheckTools = QStringLiteral("kx4CheckingThread.checkTools");
const QString kToolsCompleted = QStringLiteral("kx4CheckingThread.checkToolsCompleted");

} // namespace

void kx4CheckingThread::checkTools()
{
    log(kCheckTools, QStringLiteral("Getting Tools information"));
    // The probe's shell lives on the main thread; its completion arrives
    // there, and a completion before the run waits still releases it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            xCodeValidator = Xcodecheck::makeProbe();
            xCodeValidator->setShellMode(Xcodecheck::kShellAsynchronous);
            if (auto* tools = dynamic_cast<Xcodecheck::ToolsProbe*>(xCodeValidator.get())) {
                QObject::connect(tools, &Xcodecheck::ToolsProbe::completed, this, [this, tools] {
                    QObject::disconnect(tools, &Xcodecheck::ToolsProbe::completed, this, nullptr);
                    // A run stopped meanwhile has unwound: nothing more to post.
                    if (!stopRequested())
                        checkToolsCompleted();
                });
                tools->check();
            } else {
                // A probe without commands of its own is done when check returns.
                xCodeValidator->check();
                checkToolsCompleted();
            }
        },
        Qt::QueuedConnection);
    suspendUntilResumed();
}

void kx4CheckingThread::checkToolsCompleted()
{
    // Whatever fails here, the run must not wait for ever: it is resumed in
    // every case, and a failure becomes the row's stop.
    try {
        for (const kx::Pair& finding : xCodeValidator->messages()) {
            const qint64 level = finding.left.toInt64();
            const QString text = finding.right.toString();
            if (level != 0)
                addError(text, QString(), level == 2 ? FindingLevel::stop : FindingLevel::caution, kToolsCompleted);
            else
                log(kToolsCompleted, QString::number(level) + QLatin1Char('\t') + text);
        }
        QString licence;
        if (!xCodeValidator->XcodeLicenseActive(licence))
            addError(QStringLiteral("Xcode license check"), licence, FindingLevel::caution, kToolsCompleted);
        const auto* tools = dynamic_cast<const Xcodecheck::ToolsProbe*>(xCodeValidator.get());
        if (!hasError && tools && !tools->XcodeVersion.trimmed().isEmpty())
            updateTitle(kToolsCompleted, QStringLiteral("Xcode version: ") + tools->XcodeVersion);
    } catch (const std::exception& failure) {
        addError(QString::fromUtf8(failure.what()), QString(), FindingLevel::stop, kToolsCompleted);
    }
    resume();
}
