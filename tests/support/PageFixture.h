// The fixture of settings-page tests: the stack-view fixture (AppKit layer,
// kit, bus and manual clock) plus a shown document window whose settings
// stack is as wide as the real one, a new document bound to that window, and
// on request a sample source application. Pages are appended to the stack
// as the window's page builder appends them, and filled as it fills them.
//
// Header only: the page tests link the page libraries themselves.
#pragma once

#include "tests/app/controls/views/StackViewFixture.h"
#include "tests/app/pages/PageHostWindow.h"
#include "tests/support/Fixtures.h"

#include "app/core/services/icons.h"
#include "app/pages/base/controlsHolder.h"
#include "tests/support/placedControl.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"

#include "platform/core/JSONItem.h"

#include <QDir>
#include <QStringList>

#include <functional>
#include <memory>

namespace kxtest {

// A control of that class, named, placed on the page as the pages place
// theirs: 20 points from its left edge at `top`, 22 points high.
template <typename T>
T* placedControl(controlsHolder& page, const char* name, int top, int width = 200)
{
    return pageLayout::placed<T>(page, name, 20, top, width, 22);
}

// The document window of page tests; it keeps the lines of its log.
class PageTestWindow : public PageHostWindow {
public:
    void logAppend(const QString& label, const QString& text, double) override { log << label + text; }
    void logAppend(const QString& text) override { log << text; }
    QStringList log;
};

class PageTest : public StackViewTest {
protected:
    void SetUp() override
    {
        StackViewTest::SetUp();
        host = std::make_shared<PageTestWindow>();
        host->setBounds(60, 60, 580, 760);
        host->setBackgroundColor(kx::Color{255, 255, 255, 0});
        auto made = std::make_unique<TWStackView>();
        made->setFrame(0, 0, 580, 760);
        made->setLocks(true, true, true, true);
        stack = host->addControl(std::move(made));
        document = kestrixDocument::create();
        host->setDocument(document);
        host->Show();
        settle();
    }
    void TearDown() override
    {
        if (host && host->isOpen())
            host->Close();
        host.reset();
        QApplication::processEvents();
        icons::forgetKeptPicturesForTesting();
        StackViewTest::TearDown();
    }

    // Appends the page as the page builder does (no animation), lets it open.
    template <typename Page>
    Page* add(Page* page)
    {
        stack->append(page, false);
        settle();
        return page;
    }
    // Fills the page from the window's document, as the page builder does.
    void fill(controlsHolder* page) { page->displayData(host->document()); }

    // A new document in the window (changed by `prepare`, then clean) and a
    // new page of that class on it, appended and filled. A fill marks and
    // writes nothing.
    template <typename Page>
    Page* freshPage(const std::function<void(kestrixDocument&)>& prepare = {})
    {
        return static_cast<Page*>(freshPageMadeBy([] { return new Page(); }, prepare));
    }
    // The same with a page `make` makes (as a page builder's table does).
    controlsHolder* freshPageMadeBy(const std::function<controlsHolder*()>& make,
                                    const std::function<void(kestrixDocument&)>& prepare = {})
    {
        stack->deleteAllItems();
        settle();
        document = kestrixDocument::create();
        if (prepare)
            prepare(*document);
        document->setNeedsSaving(0);
        host->setDocument(document);
        auto* made = add(make());
        const std::size_t records = document->undoStack().size();
        fill(made);
        EXPECT_EQ(document->needsSaving(), 0) << "a fill marks nothing";
        EXPECT_EQ(document->undoStack().size(), records) << "a fill writes nothing";
        return made;
    }

    // The stack as a window restores it, with `identifier` recorded as
    // collapsed: a new page of that class appended, filled and settled.
    template <typename Page>
    Page* restoredCollapsed(const QString& identifier)
    {
        stack->deleteAllItems();
        settle();
        kx::JSONItem record = kx::JSONItem::newObject();
        record.setValue(identifier, kx::Variant(true));
        stack->setCollapsed(record);
        auto* restored = add(new Page());
        fill(restored);
        run(600);
        settle();
        return restored;
    }

    // Gives the document the sample application, made at x/<name> in the
    // sandbox; false with a test failure when it cannot be read.
    bool useSourceApp(const QString& name = QStringLiteral("Sample.app"))
    {
        QDir().mkpath(m_sandbox.path("x"));
        const QString path = m_sandbox.path("x/" + name);
        makeSampleApp(path);
        QString error;
        document->sourceApp = TWSourceApplication::createWithPath(path, error);
        EXPECT_TRUE(document->sourceApp) << error.toStdString();
        return bool(document->sourceApp);
    }

    std::shared_ptr<PageTestWindow> host;
    TWStackView* stack = nullptr;
    std::shared_ptr<kestrixDocument> document;
};

} // namespace kxtest
