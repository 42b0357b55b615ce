#include "app/submission/accountviews/ASAccountEditor.h"

#include "app/submission/accounts/ASAccount.h"

#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"

namespace {

constexpr int kCentred = 2;
constexpr int kRight = 3;

template <typename T>
T* made(kx::ui::Window& window, const char* name, int left, int top, int width, int height, int index = -1)
{
    auto* control = window.addControl(std::make_unique<T>());
    control->setName(QString::fromLatin1(name));
    control->setIndex(index);
    control->setFrame(left, top, width, height);
    return control;
}

} // namespace

ASAccountEditor::ASAccountEditor()
    : kx::ui::Window(Type::Sheet)
{
    setTitle(QStringLiteral("Add Developer Account Info"));
    setWidth(600);
    // The height without the more-options area.
    setHeight(385);
    layOut();
}

std::shared_ptr<ASAccountEditor> ASAccountEditor::make()
{
    return std::make_shared<ASAccountEditor>();
}

void ASAccountEditor::layOut()
{
    mdialogTitle = made<kx::ui::Label>(*this, "dialogTitle", 20, 20, 560, 20);
    mdialogTitle->setText(kTitleCreate);
    mdialogTitle->setBold(true);
    mdialogTitle->setTextAlign(kCentred);

    mheader = made<kx::ui::Label>(*this, "header", 20, 52, 560, 32);
    mheader->setMultiline(true);
    mheader->setFontName(QStringLiteral("SmallSystem"));
    mheader->setText(QStringLiteral(
        "Sending apps for Notarization or to submit to the \uF8FF App Store, requires your log-in e-mail address "
        "for the Apple developer site and a App-Specific password. Click Help icon to create a App-Specific "
        "password."));

    const auto caption = [this](int index, const char* text, int left, int top, int width) {
        auto* label = made<kx::ui::Label>(*this, "tLabel", left, top, width, 20, index);
        label->setText(QString::fromUtf8(text));
        label->setTextAlign(kRight);
        mtLabel[std::size_t(index)] = label;
    };
    caption(3, "Account name", 39, 97, 149);
    maccountName = made<kx::ui::TextField>(*this, "accountName", 200, 96, 288, 22);
    maccountName->setHint(QStringLiteral("short name to help identify this account"));

    mGroupBox1 = made<kx::ui::GroupBox>(*this, "GroupBox1", 20, 135, 560, 156);
    mGroupBox1->setCaption(QStringLiteral("Apple Developer Account"));
    caption(0, "e-mail address", 64, 162, 125);
    mappleID = made<kx::ui::TextField>(*this, "appleID", 201, 161, 359, 22);
    mappleID->setHint(QStringLiteral("Apple Developer account e-mail address"));
    caption(4, "Team Identifier", 40, 250, 149);
    maccountTeamIdentifier = made<kx::ui::TextField>(*this, "accountTeamIdentifier", 201, 247, 288, 22);
    maccountTeamIdentifier->setHint(QStringLiteral("The identifier used by this account"));

    // Anchored to the bottom and right edges: 20 points above the bottom.
    mcancelButton = made<kx::ui::PushButton>(*this, "cancelButton", 408, 345, 80, 20);
    mcancelButton->setCaption(QStringLiteral("Cancel"));
    mcancelButton->setCancel(true);
    mcancelButton->setLocks(false, false, true, true);
    mcancelButton->Action.attach([this](kx::ui::Control&) { cancelButton_Action(); });
}

void ASAccountEditor::createAccount(kx::ui::Window& parent)
{
    mdialogTitle->setText(kTitleCreate);
    parentWindow = parent.guard();
    ShowModalWithin(parent);
}

void ASAccountEditor::editAccount(const std::shared_ptr<ASAccount>& account, kx::ui::Window& parent)
{
    rvalue = account;
    maccountName->setText(account->name);
    mappleID->setText(account->appleID);
    maccountTeamIdentifier->setText(account->notary_TEAM_ID);
    QString title = kTitleEdit;
    mdialogTitle->setText(title.replace(QStringLiteral("<name/>"), account->name));
    ShowModalWithin(parent);
}

void ASAccountEditor::cancelButton_Action()
{
    rvalue.reset();
    Close();
}
