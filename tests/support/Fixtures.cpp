/*
 * Derives the fixture paths by joining strings onto two roots fixed at compile time, without
 * checking that anything exists there. The two makers run the fixture scripts as child processes
 * through runScript, which turns a failed run into an exception.
 */
#include "tests/support/Fixtures.h"

#include "tests/support/Program.h"

#include <stdexcept>

namespace kxtest {

namespace {

void runScript(const QString& program, const QStringList& arguments)
{
    const ProgramResult result = runProgram(program, arguments);
    // The exception carries the script's error output and stops the test here, before it goes on
    // with a half-made fixture.
    if (!result.ok())
        throw std::runtime_error((program + " failed: " + result.errText()).toStdString());
}

} // namespace

QString buildDir() { return QStringLiteral(KX_BUILD_DIR); }
QString sourceDir() { return QStringLiteral(KX_SOURCE_DIR); }
QString toolboxSourceDir() { return buildDir() + "/toolbox"; }
QString fixturesDir() { return buildDir() + "/fixtures"; }
QString fixture(const QString& relative) { return fixturesDir() + '/' + relative; }

void makeSampleApp(const QString& destination, const QString& variant)
{
    QStringList arguments{sourceDir() + "/tests/fixtures/bundle/make-sample-app.py",
                          "--macho", fixture("macho"), "--icon", fixture("icons/Sample.icns"),
                          "--out", destination};
    if (!variant.isEmpty())
        arguments << "--variant" << variant;
    runScript("python3", arguments);
}

void makeCertificateKit(const QString& folder)
{
    runScript("bash", {sourceDir() + "/tests/fixtures/certs/make-certs.sh", folder});
}

} // namespace kxtest
