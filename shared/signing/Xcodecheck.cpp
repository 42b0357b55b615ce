/*
 * Runs Xcode's licence check and reports the outcome as text, with a replaceable maker for the
 * probe object that callers use.
 */
#include "shared/signing/Xcodecheck.h"

#include "platform/core/Shell.h"

namespace Xcodecheck {

namespace {

ProbeMaker& currentMaker()
{
    static ProbeMaker maker;
    return maker;
}

} // namespace

bool Probe::XcodeLicenseActive(QString& result)
{
    // The namespace qualifier selects the free function; the bare name would call this method
    // again.
    return Xcodecheck::XcodeLicenseActive(result);
}

bool XcodeLicenseActive(QString& result)
{
    const kx::ShellResult license =
        kx::Shell().run(QStringLiteral("/usr/bin/xcodebuild"), {QStringLiteral("-license"), QStringLiteral("check")});
    if (license.exitCode == 0) {
        result = QStringLiteral("YES");
        return true;
    }
    // Exit code 1 with the output "no" gives "1 no".
    result = QString::number(license.exitCode) + QLatin1Char(' ') + license.output.trimmed();
    return false;
}

void setProbeMaker(ProbeMaker maker)
{
    currentMaker() = std::move(maker);
}

std::shared_ptr<Probe> makeProbe()
{
    if (const ProbeMaker& maker = currentMaker())
        return maker();
    return std::make_shared<Probe>();
}

} // namespace Xcodecheck
