/*
 * Runs one probe program twice, staged inside an app bundle and as a plain build product, and
 * checks the bar-separated line it prints about itself.
 */
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

// canonicalPath() resolves the ".." and any links, and gives an empty string if the directory does
// not exist.
QString buildRoot()
{
    // build/tests/<this program>
    return QDir(QCoreApplication::applicationDirPath() + "/..").canonicalPath();
}

TEST(StagedBundle, ProgramsReadTheirOwnInfoPlistInsideAndOutsideTheBundle)
{
    kxtest::Sandbox sandbox;
    const QString bundle = buildRoot() + "/bundles/InfoProbe.app";
    const auto inside = kxtest::runProgram(bundle + "/Contents/MacOS/kx_info_probe", {});
    ASSERT_TRUE(inside.ok()) << inside;
    EXPECT_EQ(inside.outText().trimmed(),
              "com.tarnwell.infoprobe|1.2.3 (45)|Tarnwell|" + bundle + "|" + bundle + "/Contents/Resources");

    const auto outside = kxtest::runProgram(kxtest::builtProgram("kx_info_probe"), {});
    ASSERT_TRUE(outside.ok()) << outside;
    // Just the leading fields are compared here; the paths after them are left open.
    EXPECT_TRUE(outside.outText().startsWith("com.tarnwell.infoprobe|1.2.3 (45)|Tarnwell|")) << outside.outText().toStdString();
}

} // namespace
