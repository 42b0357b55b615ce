// What the page builder needs of the document window: its page area (the
// settings stack, the page panel, the band above the pages, the sidebar's
// page list), the page state it keeps (the held full-size page, the rows
// hidden for the App Store, the current page, the Bundle Contents tab, the
// updating flag) and its document. The document window implements it; tests
// give a double over a bare window. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class controlsHolder;
class kestrixDocument;
class TWStackView;

namespace kx::ui {
class Control;
class ListBox;
class PagePanel;
} // namespace kx::ui

class documentPageHost {
public:
    // The sidebar pages; also the tags of the page list's rows.
    enum pageID : std::int64_t {
        General = 0,
        Capabilities = 1,
        BundleContents = 3,
        Packing = 4,
        Results = 5,
        Scripting = 7,
        Notes = 8,
        ProvisionProfiles = 9,
    };

    virtual ~documentPageHost() = default;

    // The settings stack (panel page 0).
    virtual TWStackView& mainArea() = 0;
    // The four panel pages: 0 the settings stack, 1 the full-size page, 2 the
    // job list, 3 the notes.
    virtual kx::ui::PagePanel& PagePanel1() = 0;
    // The band across the top of the content; full-size pages start below it.
    virtual kx::ui::Control& partialToolbar() = 0;
    // The sidebar's page list; its rows' tags are page numbers.
    virtual kx::ui::ListBox& pageSelector() = 0;

    // The one full-size page kept in panel page 1; none until first needed.
    virtual controlsHolder* staticPanel() const = 0;
    virtual void setStaticPanel(controlsHolder* page) = 0;
    // Rows that stay hidden while the document's channel is the App Store's.
    virtual std::vector<std::weak_ptr<kx::ui::Control>>& hideForAppStore() = 0;
    virtual std::int64_t mcurrentPage() const = 0;
    virtual void setMcurrentPage(std::int64_t page) = 0;
    // The Bundle Contents tab to show when that page is made.
    virtual std::int64_t lastSelectedContentsPane() const = 0;
    virtual void setLastSelectedContentsPane(std::int64_t tab) = 0;
    // True while the window sets its own controls: its change handlers return.
    virtual bool updating() const = 0;
    virtual void setUpdating(bool updating) = 0;

    virtual std::shared_ptr<kestrixDocument> document() const = 0;
    // Whether the document's Info.plist settings hold "CFBundleIdentifier".
    virtual bool showCoreOptions() const = 0;
};
