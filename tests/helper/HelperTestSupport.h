// What the tests of the helper's own classes share: files written and read
// back, settings files written by python's plistlib, and the fixtures of the
// session log (clock and output captured) and of the document reader.
#pragma once

#include "helper/HelperDocumentReader.h"
#include "helper/HelperOutput.h"

#include "shared/bridge/Foundation.h"
#include "shared/document/kestrixDocument.h"

#include "platform/core/Clock.h"
#include "platform/core/ManualClock.h"

#include "tests/support/Plistlib.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

namespace kxtest {

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A settings file written by python's plistlib from a dictionary literal.
inline void writeSettings(const QString& package, const QString& pythonDictionary)
{
    plistlib::write(package + QStringLiteral("/mainData.plist"), pythonDictionary);
}

// The session log's tests: the clock stands still until advanced, and the
// lines the helper writes to standard output are kept.
class SessionLogTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        kx::Clock::install(&m_clock);
        kxhelper::setLineSink([this](const QString& line) { m_out.append(line); });
    }
    void TearDown() override
    {
        kxhelper::setLineSink({});
        kx::Clock::install(nullptr);
        SandboxTest::TearDown();
    }
    kx::ManualClock m_clock;
    QStringList m_out;
};

// The document reader's tests and those of the helper's kit variants.
class HelperDocumentTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
    }
    std::shared_ptr<kestrixDocument> open(const QString& path, QString& message)
    {
        return kxhelper::documentWithFile(kx::FileItem(path), message);
    }
};

} // namespace kxtest
