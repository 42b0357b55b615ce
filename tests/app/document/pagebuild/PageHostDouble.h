// A page host over a bare window of the document window's page side
// (578 x 662): a page panel of four pages, a band across its top, the
// settings stack on panel page 0 and a hidden page list with the sidebar's
// rows and tags; it keeps the window's page state in plain fields.
#pragma once

#include "app/document/pagebuild/documentPageHost.h"

#include "app/controls/views/TWStackView.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/kestrixDocument.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/windows/Window.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace kxtest {

// The builder reaches the window only through this interface, so tests can set the fields before a
// build and look at them after. The accessors that return references to controls dereference
// pointers that are null until placeIn has run, so placeIn comes before the first build.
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
    // Worked out from the document at each call, so a key set between two builds counts at the
    // next one. Without a document it is false.
    bool showCoreOptions() const override { return doc && doc->infoPlist()->hasKey(QStringLiteral("CFBundleIdentifier")); }

    // The window or the panel owns these controls; placeIn only notes their addresses here, so
    // they are valid only as long as that owner keeps the controls.
    TWStackView* stack = nullptr;
    kx::ui::PagePanel* panel = nullptr;
    kx::ui::Canvas* band = nullptr;
    kx::ui::ListBox* list = nullptr;
    controlsHolder* held = nullptr;
    std::vector<std::weak_ptr<kx::ui::Control>> hidden;
    // -1 stands for no page yet, as 0 already means General.
    std::int64_t current = -1;
    std::int64_t contentsTab = 0;
    bool isUpdating = false;
    std::shared_ptr<kestrixDocument> doc;

    // The page area in `window`, resized to the page side.
    void placeIn(kx::ui::Window& window)
    {
        window.setWidth(578);
        window.setHeight(662);
        // Four pages: 0 for the stack, 1 for a full-size page, 2 for Results and 3 for Notes.
        auto madePanel = std::make_unique<kx::ui::PagePanel>(4);
        madePanel->setFrame(0, 0, 578, 662);
        madePanel->setLocks(true, true, true, true);
        panel = window.addControl(std::move(madePanel));
        panel->setValue(0);
        auto madeBand = std::make_unique<kx::ui::Canvas>();
        madeBand->setFrame(0, 0, 578, 38);
        band = window.addControl(std::move(madeBand));
        auto madeStack = std::make_unique<TWStackView>();
        madeStack->setFrame(0, 38, 578, 624);
        madeStack->setLocks(true, true, true, true);
        // On panel page 0, so the stack is out of sight while the panel shows another page.
        stack = panel->addControlToPage(std::move(madeStack), 0);
        auto madeList = std::make_unique<kx::ui::ListBox>();
        madeList->setVisible(false);
        list = window.addControl(std::move(madeList));
        const QStringList captions{"General", "Provision Profiles", "Capabilities", "Bundle Contents",
                                   "Packing", "Scripting", "Results", "Notes"};
        // Tag and caption are paired by position: row 1, Provision Profiles, has tag 9. A row is
        // found by its tag and not by its index, so both lists must keep the same order and
        // length.
        const std::vector<qint64> tags{0, 9, 1, 3, 4, 7, 5, 8};
        for (int row = 0; row < captions.size(); ++row) {
            list->AddRow(captions[row]);
            list->setRowTag(row, kx::Variant(tags[std::size_t(row)]));
        }
    }
};

} // namespace kxtest
