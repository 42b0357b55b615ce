#include "app/document/preflight/checkingRow.h"

#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/icons.h"
#include "app/document/channels/channelDisplayInfo.h"

#include "shared/kit/Log.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/kernel/InputState.h"

#include <algorithm>

namespace {

// The layout's top of the first message line, and the room between lines.
constexpr int kFirstLineTop = 30;
constexpr int kLineGap = 4;
// A row without messages.
constexpr int kBareHeight = 28;

} // namespace

checkingRow::checkingRow()
{
    setFrame(0, 0, 578, kBareHeight);
    setLocks(true, true, true, false);
    setTransparent(true);
    setUseFocusRing(false);

    mIcon = addControl(std::make_unique<iconWell>());
    mIcon->setName(QStringLiteral("icon"));
    mIcon->setFrame(34, 4, 20, 20);
    mIcon->setLocks(true, true, false, false);

    mWheel = addControl(std::make_unique<kx::ui::ProgressWheel>());
    mWheel->setName(QStringLiteral("pWheel"));
    mWheel->setFrame(10, 6, 16, 16);
    mWheel->setLocks(true, true, false, false);
    mWheel->setVisible(false);

    mItemName = addControl(std::make_unique<kx::ui::Label>());
    mItemName->setName(QStringLiteral("itemName"));
    mItemName->setFrame(60, 4, 500, 20);
    mItemName->setLocks(true, true, true, false);
    mItemName->setFontName(QStringLiteral("System"));
    mItemName->setMultiline(false);
    mItemName->setSelectable(false);
    mItemName->MouseDown.attach([this](kx::ui::Control& label, int x, int y) { return itemName_MouseDown(label, x, y); });

    auto* firstDetails = addControl(std::make_unique<detailsLabel>());
    firstDetails->setName(QStringLiteral("details"));
    firstDetails->setIndex(0);
    firstDetails->setFrame(60, kFirstLineTop, 500, 14);
    firstDetails->setLocks(true, true, true, false);
    firstDetails->setFontName(QStringLiteral("SmallSystem"));
    firstDetails->setMultiline(true);
    firstDetails->setSelectable(true);
    firstDetails->setVisible(false);
    firstDetails->MouseDown.attach([this](kx::ui::Control& label, int x, int y) { return details_MouseDown(label, x, y); });
    mDetails.push_back(firstDetails);

    mHelpButton = addControl(std::make_unique<TWPushButton>());
    mHelpButton->setName(QStringLiteral("helpButton"));
    mHelpButton->setFrame(477, 5, 80, 18);
    mHelpButton->setLocks(false, true, true, false);
    mHelpButton->setCaption(QStringLiteral("Help"));
    mHelpButton->controlSize = 1;
    mHelpButton->border = Tarnkit::bordered;
    mHelpButton->setVisible(false);
    mHelpButton->Action.attach([this](kx::ui::Control&) { helpButton_Action(); });

    mStatusIcon = addControl(std::make_unique<iconWell>());
    mStatusIcon->setName(QStringLiteral("statusIcon"));
    mStatusIcon->setFrame(-59, 2, 16, 16);
    mStatusIcon->setLocks(true, true, false, false);
    mStatusIcon->Open.attach([this](iconWell&) { statusIcon_Open(); });

    auto* firstIcon = addControl(std::make_unique<detailIconWell>());
    firstIcon->setName(QStringLiteral("detailIcon"));
    firstIcon->setIndex(0);
    firstIcon->setFrame(38, kFirstLineTop + 1, 12, 12);
    firstIcon->setLocks(true, true, false, false);
    firstIcon->setVisible(false);
    mDetailIcons.push_back(firstIcon);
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
        appendMessage(failure, 0);
}

kx::ns::Object* checkingRow::messageIcon(qint64 level)
{
    switch (level) {
    case 1: return icons::note();
    case 2: return channelDisplayInfo::appStoreChannelIcon();
    case 3: return icons::notarization();
    case 4: return icons::caution();
    case 5: return icons::stop();
    case 6: return icons::checkmarkGreen();
    default: return nullptr;
    }
}

kx::ns::Object* checkingRow::statusImage(qint64 level)
{
    switch (level) {
    case 0: return icons::checkmarkGreen();
    case 1: return icons::note();
    case 2: return channelDisplayInfo::appStoreChannelIcon();
    case 3: return icons::notarization();
    case 4: return icons::caution();
    case 5: return icons::stop();
    default: return nullptr;
    }
}

void checkingRow::appendMessage(const QString& text, qint64 level)
{
    const qint64 previous = numberOfPoints;
    ++numberOfPoints;
    detailsLabel* label = nullptr;
    detailIconWell* icon = nullptr;
    int top = kFirstLineTop;
    if (previous == -1) {
        label = mDetails.front();
        icon = mDetailIcons.front();
    } else {
        const detailsLabel* above = mDetails[size_t(numberOfPoints - 1)];
        top = above->top() + above->height() + kLineGap;
        label = static_cast<detailsLabel*>(mDetails.front()->newMember());
        mDetails.push_back(label);
        icon = static_cast<detailIconWell*>(mDetailIcons.front()->newMember());
        mDetailIcons.push_back(icon);
        label->setVisible(false);
        icon->setVisible(false);
    }
    // Only the new line is laid out, at the place and width the whole
    // layout gives it, and it is shown last: a row with thousands of messages
    // stays quick to fill.
    label->setTop(top);
    label->setWidth(width() - 78);
    // The label shows a doubled "&" as one, so the message shows as written.
    label->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    label->setHeight(int(Tarnkit::contentHeight(*label)));
    label->setVisible(true);
    icon->setTop(label->top() + 1);
    if (level >= 1 && level <= 6) {
        if (kx::ns::Object* image = messageIcon(level)) {
            icon->setNSImage(image);
            icon->setVisible(true);
        }
    }
    const int newHeight = std::max(kBareHeight, label->top() + label->height() + kLineGap);
    if (height() != newHeight)
        setHeight(double(newHeight), false);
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
    }
    if (height() != newHeight)
        setHeight(double(newHeight), false);
}

void checkingRow::showStatusIcon()
{
    mStatusIcon->setLeft(mWheel->left());
    mStatusIcon->setTop(mWheel->top());
    if (kx::ns::Object* image = statusImage(errorLevel))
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
    updateSize();
}

void checkingRow::Event_Resized()
{
    TWStackViewItem::Event_Resized();
    updateSize();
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
    const auto& showPage = WindowRegistry::instance().helpViewer.showPage;
    if (!showPage) {
        Tarnkit::log(QStringLiteral("checkingRow.helpButton.Action: no help viewer for ") + helpIdentiier);
        return;
    }
    showPage(helpIdentiier);
}

void checkingRow::statusIcon_Open()
{
    // The status image is never drawn larger than its own size.
    kx::ns::sendMessage(mStatusIcon->handle(), "setImageScaling:", {int(kx::ui::ImageWell::ScaleProportionallyDown)});
}
