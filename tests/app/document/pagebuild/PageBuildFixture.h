// What the page builder tests share: a bare window of the document window's
// page side (578 x 662) with the host double's page area, and a builder that
// records the class of every page it makes.
#pragma once

#include "tests/app/controls/views/StackViewFixture.h"
#include "tests/app/document/pagebuild/PageHostDouble.h"
#include "tests/shared/bridge/LogCapture.h"

#include "app/document/pagebuild/documentPageBuilder.h"
#include "app/pages/base/controlsHolder.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/core/services/icons.h"
#include "app/progress/jobs/NotaryToolStatus.h"

#include "platform/foundation/String.h"

#include <QStringList>

#include <map>

namespace kxtest {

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
        // As the program does at start: pages with canvases (switches) need it.
        RadoCanvasDelegates::init();
        m_bigSur = Tarnkit::operatingSystemisAtLeastBigSur;
        m_notary = workplace::notaryToolStatus;
        workplace::notaryToolStatus = 2;
        fills().clear();

        host.placeIn(*window);
        view = host.stack;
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

    // The emulated system's version, and the start-up flag that follows it.
    void runningSystem(const char* version)
    {
        m_sandbox.setMacOSVersion(QString::fromLatin1(version));
        Tarnkit::operatingSystemisAtLeastBigSur = Tarnkit::operatingSystemIsAtLeastVersion(10, 16, 0);
    }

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
