// The Bundle Contents page in a real document window: a document saved into
// a package of the sandbox's home, the page made as the window makes it
// (buildPage of the Bundle Contents entry), and on request the sample
// application with extra language folders, read by the window's inventory.
#pragma once

#include "tests/app/document/window/WindowFixture.h"

#include "app/pages/bundlemods/cGroupBundleMods2.h"
#include "app/pages/helpbook/kxdAppleHelpManifest.h"
#include "app/pages/items/bundleItemIcons.h"

#include "app/controls/small/TWQLPreviewController.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/document/pagebuild/documentPageHost.h"

#include "shared/document/DocumentFileIcons.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"

#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/InputState.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace kxtest {

class BundleModsTest : public SampleAppWindowTest {
protected:
    void SetUp() override
    {
        SampleAppWindowTest::SetUp();
        RadoCanvasDelegates::init();
        TWQLPreviewController::hack();
        bundleItemIcons::install();
        kxdAppleHelpManifest::registerFactory();
        cGroupBundleMods2::forgetSharedDrawingForTesting();
    }
    void TearDown() override
    {
        kx::ui::InputState::scriptModifiers(std::nullopt);
        DocumentFileIcons::setProvider({});
        WindowRegistry::reset();
        SampleAppWindowTest::TearDown();
        cGroupBundleMods2::forgetSharedDrawingForTesting();
    }

    QString packagePath() const { return QDir::home().filePath(QStringLiteral("Doc.kx4")); }

    // A document saved as the package, changed by `prepare` first.
    std::shared_ptr<kestrixDocument> packaged(const std::function<void(kestrixDocument&)>& prepare = {})
    {
        auto document = kestrixDocument::create();
        QDir().mkpath(packagePath());
        document->setFile(kx::FileItem(packagePath()));
        if (prepare)
            prepare(*document);
        QString error;
        EXPECT_TRUE(document->save(error)) << error.toStdString();
        document->setNeedsSaving(0);
        return document;
    }

    // The window on the document, showing the Bundle Contents page with the
    // remembered tab.
    cGroupBundleMods2& openPage(const std::shared_ptr<kestrixDocument>& document, int tab = 0)
    {
        RecordingWindow& w = make();
        w.pageStack().setLastSelectedContentsPane(tab);
        doc = document;
        w.setDocument(doc);
        w.Show();
        settle();
        return showPage();
    }
    cGroupBundleMods2& showPage()
    {
        editor->buildPage(int(documentPageHost::BundleContents));
        settle();
        run(50);
        auto* made = dynamic_cast<cGroupBundleMods2*>(editor->pageStack().staticPanel());
        EXPECT_TRUE(made);
        return *made;
    }

    // The sample application copied to x/<name>, with `extra` folders (paths
    // inside the bundle) made, bound to the window and read by its inventory.
    void useApplication(const QStringList& extra = {}, const QString& name = QStringLiteral("Sample.app"))
    {
        const QString path = QDir::home().filePath(QStringLiteral("x/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QProcess::execute(QStringLiteral("cp"),
                          {QStringLiteral("-R"), SampleApps::folder()->filePath(QStringLiteral("Sample.app")), path});
        for (const QString& folder : extra)
            QDir().mkpath(path + QLatin1Char('/') + folder);
        QString error;
        auto app = TWSourceApplication::createWithPath(path, error);
        ASSERT_TRUE(app) << error.toStdString();
        editor->setSourceApp(app, false, false);
        finishInventory(editor->controls().halvaneLight1());
        run(50);
        settle();
    }

    // A drag of these files (paths).
    static kx::ui::DragItem drag(const QStringList& paths)
    {
        kx::ui::DragItem made;
        for (int index = 0; index < paths.size(); ++index) {
            if (index > 0)
                made.AddItem({});
            made.setFolderItem(kx::FileItem(paths[index]));
        }
        return made;
    }
    // A file (or, ending in "/", a folder) made at `path`.
    static QString touch(const QString& path)
    {
        if (path.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            return path.chopped(1);
        }
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return path;
    }
    static QStringList storedPaths(kestrixDocument& document)
    {
        QStringList paths;
        auto contents = document.bundleContents();
        for (std::uint64_t index = 0; index < contents->count(); ++index)
            paths << contents->item(index)->path();
        return paths;
    }
};

} // namespace kxtest
