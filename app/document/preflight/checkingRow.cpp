#include "app/document/preflight/checkingRow.h"

#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/icons.h"
#include "app/core/channels/channelDisplayInfo.h"

#include "shared/kit/Log.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/kernel/InputState.h"

#include <algorithm>
#include <utility>

namespace {

// The layout's top of the first message line, and the room between lines.
constexpr int kFirstLineTop = 30;
constexpr int kLineGap = 4;
// A row without messages.
constexpr int kBareHeight = 28;
// Message lines after the first, by group of native views (see lineGroup).
constexpr int kLinesPerGroup = 64;

int groupOfLine(qint64 index)
{
    return int((index - 1) / kLinesPerGroup);
}

// The line groups made while a LineGroupHold lives, to be shown at its end.
int gLineGroupHolds = 0;
QList<QPointer<QWidget>>& heldLineGroups()
{
    static QList<QPointer<QWidget>> groups;
    return groups;
}

// Member 0's handlers serve every member of a set (they tell them apart by
// index); a member is of member 0's class, so its slots stand in the same order.
void copyHandlers(const kx::ui::Control& from, kx::ui::Control& to)
{
    const QList<kx::ui::EventSlot*>& own = from.events();
    const QList<kx::ui::EventSlot*>& theirs = to.events();
    for (qsizetype i = 0; i < own.size() && i < theirs.size(); ++i)
        theirs[i]->copyHandlerFrom(*own[i]);
}

} // namespace

checkingRow::LineGroupHold::LineGroupHold()
{
    ++gLineGroupHolds;
}

checkingRow::LineGroupHold::~LineGroupHold()
{
    if (--gLineGroupHolds > 0)
        return;
    const QList<QPointer<QWidget>> groups = std::exchange(heldLineGroups(), {});
    for (const QPointer<QWidget>& group : groups) {
        if (group)
            group->show();
    }
}

std::unique_ptr<checkingRow::detailsLabel> checkingRow::detailsLabel::makeMember(int index) const
{
    auto member = std::make_unique<detailsLabel>();
    member->copyDesignFrom(*this);
    copyHandlers(*this, *member);
    member->setIndex(index);
    if (member->selectable()) {
        member->setSelectable(false);
        member->m_selectionDeferred = true;
    }
    return member;
}

void checkingRow::detailsLabel::armSelection()
{
    if (!m_selectionDeferred)
        return;
    m_selectionDeferred = false;
    setSelectable(true);
}

void checkingRow::detailsLabel::Event_MouseEnter()
{
    // Armed before any press can reach the label, so a drag selects.
    armSelection();
    Label::Event_MouseEnter();
}

bool checkingRow::detailsLabel::Event_MouseDown(int x, int y)
{
    // A press without an entry before it (a pointer that was already there).
    armSelection();
    return Label::Event_MouseDown(x, y);
}

std::unique_ptr<checkingRow::detailIconWell> checkingRow::detailIconWell::makeMember(int index) const
{
    auto member = std::make_unique<detailIconWell>();
    member->copyDesignFrom(*this);
    copyHandlers(*this, *member);
    member->setIndex(index);
    return member;
}

checkingRow::checkingRow()
{
    setFrame(0, 0, 578, kBareHeight);
    setLocks(true, true, true, false);
    setTransparent(true);
    setUseFocusRing(false);

    using R = checkingRow;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    const kx::ui::table::Rows<R> rows = {
        {.name = "icon", .left = 34, .top = 4, .width = 20, .height = 20,
         .make = make<iconWell>(),
         .handlers = [](R& r, Control& c) { r.mIcon = &as<iconWell>(c); }},
        {.name = "pWheel", .left = 10, .top = 6, .width = 16, .height = 16, .visible = false,
         .make = make<kx::ui::ProgressWheel>(),
         .handlers = [](R& r, Control& c) { r.mWheel = &as<kx::ui::ProgressWheel>(c); }},
        {.name = "itemName", .left = 60, .top = 4, .width = 500, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .handlers = [](R& r, Control& c) {
             r.mItemName = &as<kx::ui::Label>(c);
             r.mItemName->setFontName(QStringLiteral("System"));
             r.mItemName->setMultiline(false);
             r.mItemName->setSelectable(false);
             r.mItemName->MouseDown.attach([&r](Control& label, int x, int y) { return r.itemName_MouseDown(label, x, y); });
         }},
        // The first of the message lines; the others are made from it.
        {.name = "details", .index = 0, .left = 60, .top = kFirstLineTop, .width = 500, .height = 14, .lockRight = true,
         .visible = false,
         .make = make<detailsLabel>(),
         .handlers = [](R& r, Control& c) {
             auto& first = as<detailsLabel>(c);
             first.setFontName(QStringLiteral("SmallSystem"));
             first.setMultiline(true);
             first.setSelectable(true);
             first.MouseDown.attach([&r](Control& label, int x, int y) { return r.details_MouseDown(label, x, y); });
             r.mDetails.push_back(&first);
         }},
        {.name = "helpButton", .left = 477, .top = 5, .width = 80, .height = 18, .lockLeft = false, .lockRight = true,
         .visible = false,
         .make = make<TWPushButton>(),
         .handlers = [](R& r, Control& c) {
             r.mHelpButton = &as<TWPushButton>(c);
             r.mHelpButton->setCaption(QStringLiteral("Help"));
             r.mHelpButton->controlSize = 1;
             r.mHelpButton->border = Tarnkit::bordered;
             r.mHelpButton->Action.attach([&r](Control&) { r.helpButton_Action(); });
         }},
        {.name = "statusIcon", .left = -59, .top = 2, .width = 16, .height = 16,
         .make = make<iconWell>(),
         .handlers = [](R& r, Control& c) {
             r.mStatusIcon = &as<iconWell>(c);
             r.mStatusIcon->Open.attach([&r](iconWell&) { r.statusIcon_Open(); });
         }},
        {.name = "detailIcon", .index = 0, .left = 38, .top = kFirstLineTop + 1, .width = 12, .height = 12, .visible = false,
         .make = make<detailIconWell>(),
         .handlers = [](R& r, Control& c) { r.mDetailIcons.push_back(&as<detailIconWell>(c)); }},
    };
    kx::ui::table::Builder<R>(*this, "checkingRow").buildAll(rows);
}

checkingRow::~checkingRow() = default;

checkingRow::detailsLabel* checkingRow::details(qint64 index) const
{
    return index >= 0 && index < qint64(mDetails.size()) ? mDetails[size_t(index)] : nullptr;
}

checkingRow::detailIconWell* checkingRow::detailIcon(qint64 index) const
{
    return index >= 0 && index < qint64(mDetailIcons.size()) ? mDetailIcons[size_t(index)] : nullptr;
}

void checkingRow::configure(const QString& rowIdentifier, const QString& title, kx::ns::Object* picture,
                            const QString& helpIdentifier, const QString& failure)
{
    identifier = rowIdentifier;
    mItemName->setText(title);
    mIcon->setNSImage(picture);
    helpIdentiier = helpIdentifier;
    if (!failure.isEmpty())
        appendMessage(failure, FindingLevel::none);
}

kx::ns::Object* checkingRow::messageIcon(FindingLevel level)
{
    switch (level) {
    case FindingLevel::note: return icons::note();
    case FindingLevel::appStore: return channelDisplayInfo::appStoreChannelIcon();
    case FindingLevel::notarization: return icons::notarization();
    case FindingLevel::caution: return icons::caution();
    case FindingLevel::stop: return icons::stop();
    case FindingLevel::passed: return icons::checkmarkGreen();
    default: return nullptr;
    }
}

kx::ns::Object* checkingRow::statusImage(FindingLevel level)
{
    switch (level) {
    case FindingLevel::none: return icons::checkmarkGreen();
    case FindingLevel::note: return icons::note();
    case FindingLevel::appStore: return channelDisplayInfo::appStoreChannelIcon();
    case FindingLevel::notarization: return icons::notarization();
    case FindingLevel::caution: return icons::caution();
    case FindingLevel::stop: return icons::stop();
    default: return nullptr;
    }
}

void checkingRow::appendMessage(const QString& text, FindingLevel level)
{
    const qint64 previous = numberOfPoints;
    ++numberOfPoints;
    // The label shows a doubled "&" as one, so the message shows as written.
    const QString shown = QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
    kx::ns::Object* image = cachedMessageIcon(level);
    detailsLabel* label = nullptr;
    detailIconWell* icon = nullptr;
    if (previous == -1) {
        label = mDetails.front();
        icon = mDetailIcons.front();
        label->setTop(kFirstLineTop);
        label->setWidth(width() - 78);
        label->setText(shown);
    } else {
        // Only the new line is laid out, at the place and width the whole
        // layout gives it, and its controls are made with their text and
        // place already set: a row with thousands of messages stays quick to
        // fill.
        const detailsLabel* above = mDetails[size_t(numberOfPoints - 1)];
        std::unique_ptr<detailsLabel> newLabel = mDetails.front()->makeMember(int(numberOfPoints));
        newLabel->setTop(above->top() + above->height() + kLineGap);
        newLabel->setWidth(width() - 78);
        newLabel->setText(shown);
        // A tab stops elsewhere once the text is selectable: such a line is
        // armed from the start, so it never shifts under the pointer.
        if (text.contains(QLatin1Char('\t')))
            newLabel->armSelection();
        newLabel->setVisible(true);
        label = addControl(std::move(newLabel));
        mDetails.push_back(label);

        std::unique_ptr<detailIconWell> newIcon = mDetailIcons.front()->makeMember(int(numberOfPoints));
        newIcon->setTop(label->top() + 1);
        newIcon->setVisible(false);
        icon = addControl(std::move(newIcon));
        mDetailIcons.push_back(icon);
    }
    label->setHeight(int(Tarnkit::contentHeight(*label)));
    label->setVisible(true);
    icon->setTop(label->top() + 1);
    if (image) {
        icon->setNSImage(image);
        icon->setVisible(true);
    }
    if (previous != -1)
        fitLineGroup(groupOfLine(numberOfPoints));
    // The width all lines are laid out at, -1 once they differ.
    if (previous == -1)
        mLaidOutWidth = width();
    else if (mLaidOutWidth != width())
        mLaidOutWidth = -1;
    const int newHeight = std::max(kBareHeight, label->top() + label->height() + kLineGap);
    if (height() != newHeight)
        setHeight(double(newHeight), false);
}

kx::ns::Object* checkingRow::cachedMessageIcon(FindingLevel level)
{
    const qint64 index = qint64(level);
    if (index < qint64(FindingLevel::note) || index > qint64(FindingLevel::passed))
        return nullptr;
    // Some stock icons are drawn anew on every call; a row's lines share one.
    kx::ns::Ref<kx::ns::Object>& held = mMessageIcons[index];
    if (!held)
        held = kx::ns::Ref<kx::ns::Object>(messageIcon(level));
    return held.get();
}

// Thousands of lines as sibling views cost the native layer a walk over all
// of them for every line it shows or repaints. So every line after the first
// goes into a group view of kLinesPerGroup lines; the controls stay the
// row's own, in its control sets and its coordinates: a group lies at the
// row's origin and reaches down to the end of its last line. Groups lie below
// the row's own controls, the earlier ones above the later ones, so a click
// reaches the line under it, and a click beside the lines goes on to the row.
QWidget* checkingRow::childAreaFor(const kx::ui::Control& child) const
{
    if (child.index() >= 1 && (dynamic_cast<const detailsLabel*>(&child) || dynamic_cast<const detailIconWell*>(&child)))
        if (QWidget* group = lineGroup(groupOfLine(child.index())))
            return group;
    return TWStackViewItem::childAreaFor(child);
}

QWidget* checkingRow::lineGroup(int group) const
{
    QWidget* area = childArea();
    if (!area || group < 0)
        return nullptr;
    // The groups of a view the row has left go with that view.
    if (!mLineGroups.isEmpty() && (!mLineGroups.front() || mLineGroups.front()->parentWidget() != area))
        mLineGroups.clear();
    while (mLineGroups.size() <= group) {
        auto* made = new QWidget(area);
        QWidget* above = mLineGroups.isEmpty() ? mIcon->widget() : mLineGroups.back().data();
        if (above && above->parentWidget() == area)
            made->stackUnder(above);
        else
            made->lower();
        mLineGroups << made;
        fitLineGroup(int(mLineGroups.size()) - 1);
        if (gLineGroupHolds > 0)
            heldLineGroups() << made;
        else
            made->show();
    }
    return mLineGroups[group];
}

void checkingRow::fitLineGroup(int group) const
{
    if (group < 0 || group >= mLineGroups.size() || !mLineGroups[group])
        return;
    const size_t first = 1 + size_t(group) * kLinesPerGroup;
    const size_t end = std::min(first + kLinesPerGroup, mDetails.size());
    int bottom = 0;
    for (size_t i = first; i < end; ++i) {
        bottom = std::max(bottom, mDetails[i]->top() + mDetails[i]->height());
        if (i < mDetailIcons.size())
            bottom = std::max(bottom, mDetailIcons[i]->top() + mDetailIcons[i]->height());
    }
    const QWidget* area = childArea();
    mLineGroups[group]->setGeometry(0, 0, area ? area->width() : width(), bottom);
}

void checkingRow::updateSize()
{
    int newHeight = kBareHeight;
    if (numberOfPoints >= 0) {
        int y = mDetails.front()->top();
        for (qint64 i = 0; i <= numberOfPoints && i < qint64(mDetails.size()); ++i) {
            detailsLabel* label = mDetails[size_t(i)];
            label->setTop(y);
            label->setWidth(width() - 78);
            label->setHeight(int(Tarnkit::contentHeight(*label)));
            mDetailIcons[size_t(i)]->setTop(label->top() + 1);
            y += label->height() + kLineGap;
        }
        newHeight = std::max(kBareHeight, y);
        for (int group = 0; group < mLineGroups.size(); ++group)
            fitLineGroup(group);
    }
    mLaidOutWidth = width();
    if (height() != newHeight)
        setHeight(double(newHeight), false);
}

void checkingRow::followResize()
{
    // Lines wrap anew only when the width changed; otherwise the lines keep
    // their frames and only the height they need is asked for again.
    if (width() != mLaidOutWidth) {
        updateSize();
        return;
    }
    int newHeight = kBareHeight;
    if (numberOfPoints >= 0 && size_t(numberOfPoints) < mDetails.size()) {
        const detailsLabel* last = mDetails[size_t(numberOfPoints)];
        newHeight = std::max(kBareHeight, last->top() + last->height() + kLineGap);
    }
    if (height() != newHeight)
        setHeight(double(newHeight), false);
}

void checkingRow::showStatusIcon()
{
    mStatusIcon->setLeft(mWheel->left());
    mStatusIcon->setTop(mWheel->top());
    if (kx::ns::Object* image = statusImage(FindingLevel(errorLevel)))
        mStatusIcon->setNSImage(image);
    mWheel->setVisible(false);
}

void checkingRow::showHelpButton()
{
    mHelpButton->setVisible(true);
    mItemName->setWidth(mHelpButton->left() - mItemName->left() - 12);
}

void checkingRow::Event_Resizing()
{
    TWStackViewItem::Event_Resizing();
    followResize();
}

void checkingRow::Event_Resized()
{
    TWStackViewItem::Event_Resized();
    followResize();
}

bool checkingRow::passContextualClick(kx::ui::Control& label)
{
    if (!kx::ui::InputState::isContextualClick())
        return false;
    const kx::ns::Handle next = kx::ns::handleFromValue(kx::ns::sendMessage(label.handle(), "nextResponder"));
    const kx::ns::Ref<kx::ui::NativeEvent> event = kx::ui::InputState::currentEvent();
    if (next)
        kx::ns::sendMessage(next, "rightMouseDown:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(event.get()))});
    return true;
}

bool checkingRow::itemName_MouseDown(kx::ui::Control& label, int, int)
{
    return passContextualClick(label);
}

bool checkingRow::details_MouseDown(kx::ui::Control& label, int, int)
{
    return passContextualClick(label);
}

void checkingRow::helpButton_Action()
{
    WindowRegistry::showHelpPage(QStringLiteral("checkingRow.helpButton.Action"), helpIdentiier);
}

void checkingRow::statusIcon_Open()
{
    // The status image is never drawn larger than its own size.
    kx::ns::sendMessage(mStatusIcon->handle(), "setImageScaling:", {int(kx::ui::ImageWell::ScaleProportionallyDown)});
}
