// Shared by the stand-in tool tests: each test runs in its own sandbox and calls
// the stand-in from the sandbox's toolbox by its macOS path.
#pragma once

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace kxtest {

class ToolTest : public SandboxTest {
protected:
    ProgramResult tool(const QString& macPath, const QStringList& arguments, const RunOptions& options = {})
    {
        return runProgram(sandbox().toolbox() + macPath, arguments, options);
    }

    QString writeFile(const QString& relative, const QByteArray& bytes)
    {
        const QString path = sandbox().path(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace kxtest
