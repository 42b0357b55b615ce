// A sandboxed test that can run as a program in a folder of its own, so the
// PNG shrinking finds a stand-in "pngquant" there (or none) instead of the
// link the build puts beside the test program.
#pragma once

#include "platform/system/StateRoot.h"
#include "shared/kit/ApplicationFolders.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace icontest {

class IconProgramTest : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        m_executable = Tarnkit::application().executableFile;
    }
    void TearDown() override
    {
        Tarnkit::application().executableFile = m_executable;
        SandboxTest::TearDown();
    }

    // From here on the program is "Kestrix" in a bundle of the sandbox, whose
    // "pngquant" is the script `tool` (none when empty).
    void useProgramFolder(const QByteArray& tool = {})
    {
        const QString folder = sandbox().path("Kestrix.app/Contents/MacOS");
        ASSERT_TRUE(QDir().mkpath(folder));
        Tarnkit::application().executableFile = kx::FileItem(folder + "/Kestrix");
        if (tool.isEmpty())
            return;
        QFile script(folder + "/pngquant");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(tool);
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    // A stand-in that hands its input back unchanged: exact pixels, and fast.
    void useCopyingTool() { useProgramFolder("#!/bin/sh\n# --force <in> --output <out>\ncp \"$2\" \"$4\"\n"); }

    static QString caches() { return kx::system::StateRoot::pathOf(kx::system::StatePlace::ProgramCaches); }

    // The caches folder holds no scratch file named in.png or out.png.
    static void expectNoScratchFiles()
    {
        const QStringList left = QDir(caches()).entryList({"in.png", "out.png"}, QDir::Files | QDir::System);
        EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
    }

private:
    kx::FileItem m_executable;
};

} // namespace icontest
