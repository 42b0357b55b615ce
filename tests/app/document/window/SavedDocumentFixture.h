// What the saving, notification and file-command tests of the document
// window share: the file types, documents saved as real packages, the stored
// recent documents read by python3's plistlib and the texts of error boxes.
#pragma once

#include "tests/app/document/window/WindowFixture.h"
#include "tests/support/Plistlib.h"

#include "app/core/kit/DocumentShellServices.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/RecentDocumentsStore.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/FileTypes1.h"

#include "shared/bridge/Bundle.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace kxtest {

class SavedDocumentTest : public DocumentWindowTest {
protected:
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        FileTypes1::start();
        // The program's bundle: its identifier names the Application Support
        // folder that keeps the recent documents.
        const QString bundle = m_sandbox.path(QStringLiteral("Kestrix.app"));
        QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
        QDir().mkpath(m_sandbox.home() + QStringLiteral("/Library/Application Support"));
        plistlib::write(bundle + QStringLiteral("/Contents/Info.plist"),
                        QStringLiteral("{'CFBundleIdentifier': 'com.example.saving', 'CFBundleName': 'Kestrix'}"));
        Foundation::Bundle::setMainExecutablePath(bundle + QStringLiteral("/Contents/MacOS/Kestrix"));
    }
    void TearDown() override
    {
        kx::FileItem::setFaultHook(nullptr);
        DocumentShellServices::reset();
        WindowRegistry::reset();
        DocumentWindowTest::TearDown();
        Foundation::Bundle::setMainExecutablePath({});
    }
    // A new document saved as the package at `path` (folders made).
    std::shared_ptr<kestrixDocument> savedDocument(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        auto document = kestrixDocument::create();
        document->setFile(kx::FileItem(path));
        QString error;
        EXPECT_TRUE(document->save(error)) << error.toStdString();
        return document;
    }
    // How often the stored recent documents list `path`.
    static int timesRecent(const QString& path)
    {
        const QString file = Tarnkit::RecentDocumentsStore::filePath();
        if (!QFile::exists(file))
            return 0;
        int times = 0;
        for (const QJsonValue& entry : plistlib::read(file).toArray())
            times += entry.toString() == path ? 1 : 0;
        return times;
    }
    // The file the window represents through its native document, or "".
    static QString boundPath(const kx::ui::Window& w)
    {
        const std::optional<kx::FileItem> file = Tarnkit::representedFolderitem(w);
        return file ? file->nativePath() : QString();
    }
    // The messages of the error boxes shown so far, with their explanations.
    QStringList errorBoxes()
    {
        QStringList texts;
        for (const kx::MessageDialog& dialog : interaction().dialogs())
            texts << dialog.message + QStringLiteral(" | ") + dialog.explanation.section(QLatin1Char('\n'), 0, 1);
        return texts;
    }
    QString sandboxPath(const QString& relative) { return m_sandbox.path(relative); }
};

} // namespace kxtest
