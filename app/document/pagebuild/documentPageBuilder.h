// Makes a sidebar page of the document window current: empties the settings
// stack, puts the caution rows in, creates the settings pages of the page in
// their fixed order (or brings up the full-size page, the job list or the
// notes), lets every page show the window's document, selects the page's row
// in the sidebar and records the page. Also makes the Packing page's caution
// row about installer packages.
//
// The settings pages of each stacked sidebar page are one table (stackPages);
// a page is made through makePage, so a test can record or replace pages.
// Main thread only.
#pragma once

#include "app/document/pagebuild/documentPageHost.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class controlsHolder;
class progressMessage;

class documentPageBuilder {
public:
    // The sidebar pages, as the host names them.
    using pageID = documentPageHost::pageID;
    using enum documentPageHost::pageID;
    // The panel pages of the window's page panel.
    enum panelPage : int { settingsStack = 0, fullSizePage = 1, jobList = 2, notesField = 3 };

    // One settings page of a stacked sidebar page: its class, whether this
    // build wants it, and how it is made (default constructor, then any
    // customising that comes before it is appended).
    struct stackPage {
        QString className;
        std::function<bool(const documentPageHost& host)> wanted;
        std::function<controlsHolder*()> make;

        // A page built every time, with its default constructor.
        template <typename Page>
        static stackPage of(const char* className)
        {
            return {QString::fromLatin1(className), nullptr, [] { return new Page(); }};
        }
    };

    explicit documentPageBuilder(documentPageHost& host);
    virtual ~documentPageBuilder();
    documentPageBuilder(const documentPageBuilder&) = delete;
    documentPageBuilder& operator=(const documentPageBuilder&) = delete;

    virtual void buildPage(std::int64_t page);
    // The caution row for installer packages made on macOS 11 or newer, or
    // none when none is due (also without a document). The caller fits its
    // height.
    virtual progressMessage* installerCompatibilityIssue();
    // The window's channel change, for the rows hidden for the App Store:
    // every live one shows exactly when the channel is not the App Store's
    // (2), and the stack is laid out again.
    virtual void applyChannelToHiddenRows(std::int64_t channel);

    // The settings pages of a stacked sidebar page, top to bottom; none for
    // the other pages.
    static const std::vector<stackPage>& stackPages(std::int64_t page);
    // The full-size page a sidebar page shows; none for the other pages.
    static std::optional<stackPage> fullSizePageOf(std::int64_t page);
    // Every settings page any sidebar page makes, page by page (a stacked
    // page's settings pages, then its full-size page), so that whoever walks
    // the pages walks the ones the window makes.
    static std::vector<stackPage> allPages();
    // The panel page a sidebar page shows.
    static int panelPageFor(std::int64_t page);

protected:
    virtual controlsHolder* makePage(const stackPage& entry);

private:
    void pruneHideForAppStore();
    void appendNotaryToolCaution();
    void appendCompatibilityIssue();
    void showFullSizePage(std::int64_t page);
    void displayStackPages();
    // displayData, except that a stored value of the wrong kind costs the
    // page only that value: one log line, and the page stays usable.
    void display(controlsHolder& page, const QString& className);
    void selectPageRow(std::int64_t page);

    documentPageHost& m_host;
    // The class of each stack page this build made, for the log.
    std::vector<std::pair<const controlsHolder*, QString>> m_built;
};
