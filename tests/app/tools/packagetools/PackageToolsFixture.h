// What the package tools tests share: the GUI start-up, a package file, and
// pkgutil and stapler replaced by scripts that print what a case gives and
// record how they were called.
#pragma once

#include "app/tools/packagetools/packageTools.h"

#include "tests/app/controls/chrome/ChromeFixture.h"

#include "shared/kit/MessageDialog.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include <QDir>
#include <QFile>

namespace kxtest {

class PackageToolsTest : public ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        Tarnkit::setDialogService(std::make_shared<Tarnkit::InteractionDialogService>());
        m_calls = m_sandbox.path("calls.txt");
    }
    void TearDown() override
    {
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
            window->Close();
        Tarnkit::setDialogService(nullptr);
        ChromeTest::TearDown();
    }

    QString write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_sandbox.path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return path;
    }
    static QByteArray quoted(const QString& path)
    {
        return "'" + path.toUtf8().replace("'", "'\\''") + "'";
    }

    // pkgutil prints the two texts for its two commands; stapler exits with
    // `stapled` ("none": not scripted). Both record their arguments.
    void scriptTools(const QByteArray& signature, const QByteArray& payload, int stapled = 0)
    {
        const QString signatureFile = write("out/signature.txt", signature);
        const QString payloadFile = write("out/payload.txt", payload);
        m_sandbox.replaceTool("/usr/sbin/pkgutil",
                              "#!/bin/sh\nprintf 'pkgutil %s\\n' \"$*\" >> " + quoted(m_calls) +
                                  "\ncase \"$1\" in\n--check-signature) cat " + quoted(signatureFile) +
                                  ";;\n--payload-files) cat " + quoted(payloadFile) + ";;\nesac\n");
        m_sandbox.replaceTool("/usr/bin/stapler", "#!/bin/sh\nprintf 'stapler %s\\n' \"$*\" >> " + quoted(m_calls) +
                                                      "\nexit " + QByteArray::number(stapled) + "\n");
    }
    QStringList calls() const
    {
        QFile in(m_calls);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QString package(const QString& name = QStringLiteral("Sample.pkg")) { return write("In/" + name, "xar!"); }

    // A new window, shown, with the package set.
    packageTools* open(const QString& path)
    {
        packageTools* window = packageTools::make();
        window->setInstallerPackage(kx::FileItem(path));
        return window;
    }

    QString m_calls;
};

} // namespace kxtest
