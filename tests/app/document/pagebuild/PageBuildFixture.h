// What the page builder tests share: a bare window of the document window's
// page side (578 x 662) holding a page panel of four pages, a band across its
// top, the settings stack on panel page 0 and a hidden page list with the
// sidebar's rows and tags; a host double over them that keeps the window's
// page state; and a builder that records the class of every page it makes.
#pragma once

#include "tests/app/controls/views/StackViewFixture.h"
#include "tests/shared/bridge/LogCapture.h"

#include "app/document/pagebuild/documentPageBuilder.h"
#include "app/document/pagebuild/documentPageHost.h"
#include "app/pages/base/controlsHolder.h"
#include "app/core/services/icons.h"
#include "app/progress/jobs/NotaryToolStatus.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/kestrixDocument.h"

#include "platform/foundation/String.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/listbox/ListBox.h"

#include <QStringList>

#include <map>

namespace kxtest {

class PageHostDouble : public documentPageHost {
public:
    TWStackView& mainArea() override { return *stack; }
    kx::ui::PagePanel& PagePanel1() override { return *panel; }
    kx::ui::Control& partialToolbar() override { return *band; }
    kx::ui::ListBox& pageSelector() override { return *list; }
    controlsHolder* staticPanel() const override { return held; }
    void setStaticPanel(controlsHolder* page) override { held = page; }
    std::vector<std::weak_ptr<kx::ui::Control>>& hideForAppStore() override { return hidden; }
    std::int64_t mcurrentPage() const override { return current; }
    void setMcurrentPage(std::int64_t page) override { current = page; }
    std::int64_t lastSelectedContentsPane() const override { return contentsTab; }
    void setLastSelectedContentsPane(std::int64_t tab) override { contentsTab = tab; }
    bool updating() const override { return isUpdating; }
    void setUpdating(bool value) override { isUpdating = value; }
    std::shared_ptr<kestrixDocument> document() const override { return doc; }
    bool showCoreOptions() const override { return doc && doc->infoPlist()->hasKey(QStringLiteral("CFBundleIdentifier")); }

    TWStackView* stack = nullptr;
    kx::ui::PagePanel* panel = nullptr;
    kx::ui::Canvas* band = nullptr;
    kx::ui::ListBox* list = nullptr;
    controlsHolder* held = nullptr;
    std::vector<std::weak_ptr<kx::ui::Control>> hidden;
    std::int64_t current = -1;
    std::int64_t contentsTab = 0;
    bool isUpdating = false;
    std::shared_ptr<kestrixDocument> doc;
};

// Counts the fills every page gets, by page.
inline std::map<const controlsHolder*, int>& fills()
{
    static std::map<const controlsHolder*, int> counted;
    return counted;
}

// Records each page it makes; a class named in `replace` is made by that
// maker instead.
class RecordingBuilder : public documentPageBuilder {
public:
    using documentPageBuilder::documentPageBuilder;

    QStringList made;
    std::map<QString, std::function<controlsHolder*()>> replace;

protected:
    controlsHolder* makePage(const stackPage& entry) override
    {
        made << entry.className;
        controlsHolder* page = replace.count(entry.className) ? replace[entry.className]() : documentPageBuilder::makePage(entry);
        if (!page->displayDataEvent.isImplemented())
            page->displayDataEvent.attach([](controlsHolder& filled, const std::shared_ptr<kestrixDocument>&) { ++fills()[&filled]; });
        return page;
    }
};

class PageBuildTest : public StackViewTest {
protected:
    void SetUp() override
    {
        StackViewTest::SetUp();
        m_bigSur = Tarnkit::operatingSystemisAtLeastBigSur;
        m_notary = workplace::notaryToolStatus;
        workplace::notaryToolStatus = 2;
        fills().clear();

        window->setWidth(578);
        window->setHeight(662);
        auto madePanel = std::make_unique<kx::ui::PagePanel>(4);
        madePanel->setFrame(0, 0, 578, 662);
        madePanel->setLocks(true, true, true, true);
        host.panel = window->addControl(std::move(madePanel));
        host.panel->setValue(0);
        auto madeBand = std::make_unique<kx::ui::Canvas>();
        madeBand->setFrame(0, 0, 578, 38);
        host.band = window->addControl(std::move(madeBand));
        auto madeStack = std::make_unique<TWStackView>();
        madeStack->setFrame(0, 38, 578, 624);
        madeStack->setLocks(true, true, true, true);
        host.stack = host.panel->addControlToPage(std::move(madeStack), 0);
        view = host.stack;
        auto madeList = std::make_unique<kx::ui::ListBox>();
        madeList->setVisible(false);
        host.list = window->addControl(std::move(madeList));
        const QStringList captions{"General", "Provision Profiles", "Capabilities", "Bundle Contents",
                                   "Packing", "Scripting", "Results", "Notes"};
        const std::vector<qint64> tags{0, 9, 1, 3, 4, 7, 5, 8};
        for (int row = 0; row < captions.size(); ++row) {
            host.list->AddRow(captions[row]);
            host.list->setRowTag(row, kx::Variant(tags[std::size_t(row)]));
        }
        // The page list's change handler returns while the window updates.
        host.list->Change.attach([this](kx::ui::Control&) { changesSeen << host.isUpdating; });
        show();
    }
    void TearDown() override
    {
        builder.reset();
        workplace::notaryToolStatus = m_notary;
        Tarnkit::operatingSystemisAtLeastBigSur = m_bigSur;
        StackViewTest::TearDown();
        icons::forgetKeptPicturesForTesting();
    }

    void runningBigSurOrLater(bool later) { Tarnkit::operatingSystemisAtLeastBigSur = later; }

    std::shared_ptr<kestrixDocument> makeDocument()
    {
        host.doc = kestrixDocument::create();
        return host.doc;
    }
    static void setInfo(kestrixDocument& document, const QString& key, const QString& value)
    {
        document.infoPlist()->value(key, kx::ns::String::make(value).get());
    }

    void build(std::int64_t page)
    {
        builder->buildPage(page);
        settle();
    }
    // The class of each row of the stack, top to bottom.
    QStringList rowClasses() const
    {
        QStringList classes;
        for (TWStackViewItem* row : host.stack->items)
            classes << className(row);
        return classes;
    }
    static QString className(const TWStackViewItem* row);

    PageHostDouble host;
    std::unique_ptr<RecordingBuilder> builder = std::make_unique<RecordingBuilder>(host);
    QList<bool> changesSeen;

private:
    bool m_bigSur = false;
    int m_notary = 0;
};

} // namespace kxtest
