#include "shared/signing/Xcodecheck.h"

#include "platform/core/Shell.h"

namespace Xcodecheck {

namespace {

std::shared_ptr<Probe>& current()
{
    static std::shared_ptr<Probe> probe;
    return probe;
}

} // namespace

bool Probe::XcodeLicenseActive(QString& result)
{
    const kx::ShellResult license =
        kx::Shell().run(QStringLiteral("/usr/bin/xcodebuild"), {QStringLiteral("-license"), QStringLiteral("check")});
    if (license.exitCode == 0) {
        result = QStringLiteral("YES");
        return true;
    }
    result = QString::number(license.exitCode) + QLatin1Char(' ') + license.output.trimmed();
    return false;
}

void setProbe(std::shared_ptr<Probe> probe)
{
    current() = std::move(probe);
}

std::shared_ptr<Probe> probe()
{
    if (!current())
        current() = std::make_shared<Probe>();
    return current();
}

void check(int shellMode)
{
    const std::shared_ptr<Probe> p = probe();
    p->setShellMode(shellMode);
    p->check();
}

QList<kx::Pair> messages()
{
    return probe()->messages();
}

bool XcodeLicenseActive(QString& result)
{
    return probe()->XcodeLicenseActive(result);
}

} // namespace Xcodecheck
