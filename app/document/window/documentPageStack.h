// The document window's page stack: the host the page builder works on. It
// keeps the page state (the held full-size page, the rows hidden for the App
// Store, the current page, the Bundle Contents tab, the updating flag) and
// the page builder, reaches the page area through the window's controls (the
// settings stack, the page panel, the band above the pages, the page list),
// keeps the notes when the panel leaves them and loads them when it shows
// them, and answers the page list: its rows' page numbers and the Results row's
// wheel, the rows' icons in the two icon styles (with the pull-down's face,
// set in the same refresh), the caption colour and the page change with its
// animation. The window owns one for its life. Main thread only.
#pragma once

#include "app/document/pagebuild/documentPageHost.h"
#include "app/document/window/documentSource.h"

#include <cstdint>
#include <memory>
#include <vector>

class documentControls;
class documentNotes;
class documentPageBuilder;
class TWSourceList;

namespace kx::ui {
class Graphics;
class Window;
} // namespace kx::ui

class documentPageStack : public documentPageHost {
public:
    // `frame`: the window the pages are on, asked whether it is open yet and
    // whether it still lives when the fade-in comes.
    documentPageStack(documentControls& controls, documentSource document, documentNotes& notes, kx::ui::Window& frame);
    ~documentPageStack() override;
    documentPageStack(const documentPageStack&) = delete;
    documentPageStack& operator=(const documentPageStack&) = delete;

    // ---- documentPageHost ----
    TWStackView& mainArea() override;
    kx::ui::PagePanel& PagePanel1() override;
    kx::ui::Control& partialToolbar() override;
    kx::ui::ListBox& pageSelector() override;
    controlsHolder* staticPanel() const override { return m_staticPanel; }
    void setStaticPanel(controlsHolder* page) override { m_staticPanel = page; }
    std::vector<std::weak_ptr<kx::ui::Control>>& hideForAppStore() override { return m_hideForAppStore; }
    std::int64_t mcurrentPage() const override { return m_currentPage; }
    void setMcurrentPage(std::int64_t page) override { m_currentPage = page; }
    std::int64_t lastSelectedContentsPane() const override { return m_lastSelectedContentsPane; }
    void setLastSelectedContentsPane(std::int64_t tab) override { m_lastSelectedContentsPane = tab; }
    bool updating() const override { return m_updating; }
    void setUpdating(bool value) override { m_updating = value; }
    std::shared_ptr<kestrixDocument> document() const override;
    bool showCoreOptions() const override;

    // ---- page building ----
    // The page builder (a test may put a recording one in its place).
    documentPageBuilder& builder() { return *m_builder; }
    void setBuilder(std::unique_ptr<documentPageBuilder> builder);
    // Builds the page, or, before the window opens, makes it the page its
    // opening builds.
    void buildWhenOpen(std::int64_t page);
    // The page panel fades in shortly after a page change.
    void fadeIn();
    // The page panel shows another panel: the notes kept or loaded, the
    // panel placed.
    void panelChanged();
    // The progress list and the notes run from the toolbar band's bottom.
    void placeBelowToolbarBand();

    // ---- the page list ----
    void listOpened(TWSourceList& list);
    void updateListIcons(TWSourceList& list);
    // The caption colour of a row; false lets the list draw the text.
    bool paintRowText(kx::ui::Graphics& g, int row);
    // A row chosen by the user: its page, animated in.
    void pageChosen(TWSourceList& list);

private:
    documentControls& m_controls;
    documentSource m_document;
    documentNotes& m_notes;
    kx::ui::Window& m_frame;
    std::unique_ptr<documentPageBuilder> m_builder;
    controlsHolder* m_staticPanel = nullptr;
    std::vector<std::weak_ptr<kx::ui::Control>> m_hideForAppStore;
    std::int64_t m_currentPage = 0;
    std::int64_t m_lastSelectedContentsPane = 0;
    bool m_updating = false;
    int m_fadeCall = 0;
};
