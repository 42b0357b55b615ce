// One area of the pre-flight check in a window's check list: the area's
// picture and title; while its check runs a progress wheel at the left, then
// in the wheel's place a status icon for the worst level reported; below the
// title one line per message with a small icon for its level; and a Help
// button for the area's page of the help book. The row works out its own
// height from its messages and asks its stack view for it.
//
// Levels are FindingLevel's; a row keeps the worst as its number.
//
// Main thread only: the checking thread never calls a row, the display of
// its records does.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

#include "app/core/appkit/iconWell.h"

#include "app/document/preflight/findingLevel.h"

#include "platform/foundation/Object.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/controls/Label.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <vector>

class TWPushButton;

namespace kx::ui {
class ProgressWheel;
} // namespace kx::ui

class checkingRow : public TWStackViewItem {
public:
    // The classes of the two control sets of the message lines (named apart
    // from their accessors details() and detailIcon()). A member made at run
    // time takes member 0's design and handlers.
    //
    // A row may hold thousands of lines. The row knows each new line's index,
    // so it makes members at that index itself rather than have the set look
    // for its next free index among all its siblings; and a message label
    // arms its text selection only when the pointer first reaches it (an
    // armed label costs several times as much to make and to measure, and
    // draws and measures the same; see armSelection).
    class detailsLabel : public kx::ui::Label {
    public:
        // A new member of the set at `index`, not yet placed: member 0's
        // design and handlers, with its selection left to arm on demand.
        std::unique_ptr<detailsLabel> makeMember(int index) const;
        // Whether the text can be selected, or will be once the pointer comes.
        bool selectableOnDemand() const { return selectable() || m_selectionDeferred; }
        // Makes a deferred selection real (nothing when there is none).
        void armSelection();

    protected:
        std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<detailsLabel>(); }
        void Event_MouseEnter() override;
        bool Event_MouseDown(int x, int y) override;

    private:
        bool m_selectionDeferred = false;
    };
    class detailIconWell : public iconWell {
    public:
        // A new member of the set at `index`, not yet placed.
        std::unique_ptr<detailIconWell> makeMember(int index) const;

    protected:
        std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<detailIconWell>(); }
    };

    // While one lives (they nest), the groups of message lines that rows
    // make are kept out of sight and shown together when the last one ends:
    // a line shown in a shown group has Qt post and look through its waiting
    // events for each line. Main thread only.
    class LineGroupHold {
    public:
        LineGroupHold();
        ~LineGroupHold();
        LineGroupHold(const LineGroupHold&) = delete;
        LineGroupHold& operator=(const LineGroupHold&) = delete;
    };

    checkingRow();
    ~checkingRow() override;

    // The area's key (for example "codesigning"); the row's own, apart from
    // the stack view's collapse key of the same name.
    QString identifier;
    // The area's page in the help book (spelled as the help book keys it).
    QString helpIdentiier;
    // The worst level reported for the area, as a FindingLevel's number;
    // the display raises it.
    qint64 errorLevel = 0;
    // The index of the last message line; -1 while there is none.
    qint64 numberOfPoints = -1;

    // The key, the title, the picture (may be nil) and the help page. A
    // fifth text, when not empty, is a failure the window found by itself
    // for a row that is never checked: it shows as the row's first message.
    virtual void configure(const QString& identifier, const QString& title, kx::ns::Object* picture,
                           const QString& helpIdentifier, const QString& failure = {});
    // Adds one message line below the others, with the level's icon.
    virtual void appendMessage(const QString& text, FindingLevel level);
    // Puts the status icon of errorLevel in the wheel's place.
    virtual void showStatusIcon();
    // Shows the Help button and narrows the title to end before it.
    virtual void showHelpButton();
    // Lays out every message line at the row's width and asks for the
    // height they need (appendMessage lays out only the line it adds).
    virtual void updateSize();

    iconWell* icon() const { return mIcon; }
    kx::ui::ProgressWheel* pWheel() const { return mWheel; }
    kx::ui::Label* itemName() const { return mItemName; }
    detailsLabel* details(qint64 index) const;
    iconWell* statusIcon() const { return mStatusIcon; }
    detailIconWell* detailIcon(qint64 index) const;
    TWPushButton* helpButton() const { return mHelpButton; }

    // The icon of a message line (nil: none) and of the status (nil: the
    // status icon keeps its image) for a level.
    static kx::ns::Object* messageIcon(FindingLevel level);
    static kx::ns::Object* statusImage(FindingLevel level);

    void Event_Resizing() override;
    void Event_Resized() override;

protected:
    // Message lines after the first lie in groups of native views (see the .cpp).
    QWidget* childAreaFor(const kx::ui::Control& child) const override;

    virtual bool itemName_MouseDown(kx::ui::Control& label, int x, int y);
    virtual bool details_MouseDown(kx::ui::Control& label, int x, int y);
    virtual void helpButton_Action();
    virtual void statusIcon_Open();

private:
    // A contextual click on a label goes to the views behind it.
    bool passContextualClick(kx::ui::Control& label);
    // The native view that holds the lines of one group, made when first
    // needed; and its frame fitted to the lines it holds.
    QWidget* lineGroup(int group) const;
    void fitLineGroup(int group) const;
    // The level's message icon, taken once per row.
    kx::ns::Object* cachedMessageIcon(FindingLevel level);
    // After a resize: updateSize when the width changed, else only the height.
    void followResize();

    iconWell* mIcon = nullptr;
    kx::ui::ProgressWheel* mWheel = nullptr;
    kx::ui::Label* mItemName = nullptr;
    TWPushButton* mHelpButton = nullptr;
    iconWell* mStatusIcon = nullptr;
    std::vector<detailsLabel*> mDetails;
    std::vector<detailIconWell*> mDetailIcons;
    mutable QList<QPointer<QWidget>> mLineGroups;
    // The width every message line is laid out at; -1 when they differ.
    int mLaidOutWidth = -1;
    kx::ns::Ref<kx::ns::Object> mMessageIcons[7];
};
