// The sidebar's and the window's control events: the security switches (bound
// as a page's controls are, securitySwitches), the identity selector, the code-signing options
// sheet, the application drop, the Finder button, the help button, the
// interface refresh on activation changes, the section labels and tint, the
// notes field and the copy of progress headers and messages into the log.
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/document/header/cGroupAppInfoShort.h"
#include "app/document/window/helpPages.h"
#include "app/document/window/securitySwitches.h"
#include "app/document/window/sidebarLabel.h"
#include "app/document/window/windowTimer.h"

#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/pages/advanced/advancedOptions.h"
#include "app/pages/bundlemods/cGroupBundleMods2.h"
#include "app/progress/rows/progressHeader.h"
#include "app/progress/rows/progressMessage.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/kernel/InputState.h"

namespace {

std::vector<kx::FileItem> filesOfDrag(kx::ui::DragItem& item)
{
    std::vector<kx::FileItem> files;
    for (int i = 0; i < item.itemCount(); ++i) {
        const kx::FileItem file = kx::ui::DragItem::fileOf(item.itemData(i));
        if (!file.isNull())
            files.push_back(file);
    }
    return files;
}

} // namespace

// ---- security switches ----

securitySwitches& scriptEditorV4RG2::securitySwitchTable()
{
    if (!m_securitySwitches) {
        using Box = securitySwitches::Box;
        auto box = [this](Box which) {
            return static_cast<TWCheckBox*>(tableControl(securitySwitches::controlNumber(which)));
        };
        controlTable::Host host{
            .updating = [this] { return mupdating; },
            .document = [this] { return mdocument; },
            // A mask of the wrong kind shows cleared; the sidebar reports
            // nothing of its own.
            .logUnreadable = [](const kx::RuntimeException&) {},
        };
        m_securitySwitches = std::make_unique<securitySwitches>(
            std::move(host), std::array<kx::ui::CheckBox*, 3>{box(Box::appSandbox), box(Box::hardenRuntime),
                                                             box(Box::usesEntitlements)},
            [this] { updateEntitlementsCheckbox(); });
    }
    return *m_securitySwitches;
}

void scriptEditorV4RG2::applySecuritySwitch(int which)
{
    if (mupdating || !mdocument || !mdocument->codesigning())
        return;
    securitySwitchTable().changed(securitySwitches::Box(which));
}

void scriptEditorV4RG2::securityAppSandbox_Action(TWCheckBox&)
{
    applySecuritySwitch(int(securitySwitches::Box::appSandbox));
}

void scriptEditorV4RG2::securityHardenRuntime_Action(TWCheckBox&)
{
    applySecuritySwitch(int(securitySwitches::Box::hardenRuntime));
}

void scriptEditorV4RG2::securityHardenRuntimeUsesEntitlements_Action(TWCheckBox&)
{
    applySecuritySwitch(int(securitySwitches::Box::usesEntitlements));
}

void scriptEditorV4RG2::securityIcon_Open(iconWell& well)
{
    well.setImageScaling(3);
    well.setNSImage(AppKit::NSImage_withName(QStringLiteral("lock.shieldTemplate")));
}

// ---- identity selector and options ----

void scriptEditorV4RG2::identitySelector_channelChanged(IdentitySelectorV14pte3& selector)
{
    if (mupdating || !mdocument)
        return;
    mdocument->setChannel(selector.selectedChannel());
    channelChanged();
}

void scriptEditorV4RG2::identitySelector_teamChanged(IdentitySelectorV14pte3& selector)
{
    if (mupdating || !mdocument)
        return;
    if (auto codesigning = mdocument->codesigning())
        codesigning->setTeam(selector.team());
    mdocument->markAsDirty(0);
    twNotificationCenter::send(QString::fromLatin1(kChannelChanged), kx::Variant::fromObject(mdocument),
                               kx::Variant::fromGuardedObject(guard()));
}

void scriptEditorV4RG2::identitySelector_Open(IdentitySelectorV14pte3&) {}

void scriptEditorV4RG2::codesigningOptions_Open(kx::ui::Control&) {}

void scriptEditorV4RG2::codesigningOptions_Action(kx::ui::Control&)
{
    auto options = std::make_shared<advancedOptions>();
    options->setDocument(mdocument);
    if (kx::ui::TabPanel* tabs = options->TabPanel1())
        tabs->setValue(1);
    options->ShowModalWithin(*this);
}

// ---- application drop and the Finder button ----

bool scriptEditorV4RG2::appInfo_DragEnter(kx::ui::DragItem&, int)
{
    appInfo().setDropHighlightRing(true);
    return false;
}

void scriptEditorV4RG2::appInfo_DragExit(kx::ui::DragItem&, int)
{
    appInfo().setDropHighlightRing(false);
}

void scriptEditorV4RG2::appInfo_DropObject(kx::ui::DragItem& item, int)
{
    QList<kx::Variant> files;
    for (const kx::FileItem& file : filesOfDrag(item))
        files.append(kx::Variant(file));
    twNotificationCenter::sendDirectly(this, QString::fromLatin1(kHandleDroppedFiles), kx::Variant(files),
                                       kx::Variant::fromGuardedObject(appInfo().guard()));
}

void scriptEditorV4RG2::showSourceAppInFinder_Open(kx::ui::Control& control)
{
    auto& button = static_cast<kx::ui::PushButton&>(control);
    button.setBordered(false);
    // The system's follow-link arrow, scaled down to the button, never up.
    kx::ns::Object* image = AppKit::NSImage_withName(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate"));
    const QImage picture = kx::ui::appkit::imageOfValue(kx::ns::handleValue(kx::ns::handleOf(image)));
    if (!picture.isNull())
        button.setImage(QIcon(QPixmap::fromImage(picture)));
}

void scriptEditorV4RG2::showSourceAppInFinder_Action(kx::ui::Control&)
{
    if (!mdocument || !mdocument->sourceApp)
        return;
    const kx::FileItem file = mdocument->sourceApp->file();
    if (!file.isNull())
        Tarnkit::showInFinder(file);
}

// ---- help ----

void scriptEditorV4RG2::tbHelpButton_Action(kx::ui::Control&)
{
    if (kx::ui::InputState::optionKey()) {
        const bool dark = Tarnkit::isDark(*this);
        setAppearanceName(dark ? QStringLiteral("NSAppearanceNameAqua")
                               : (Tarnkit::operatingSystemisAtLeastMojave ? QStringLiteral("NSAppearanceNameDarkAqua")
                                                                          : QStringLiteral("NSAppearanceNameVibrantDark")));
        TWWC().update();
        Refresh();
        return;
    }
    int tab = -1;
    if (auto* contents = dynamic_cast<cGroupBundleMods2*>(mstaticPanel); contents && contents->thePanel())
        tab = contents->thePanel()->value();
    const helpPages::choice choice = helpPages::forWindow(mmode, m_currentPage, tab);
    if (choice.what == helpPages::choice::nothing)
        return;
    // An empty page is the help home.
    WindowRegistry::showHelpPage(QStringLiteral("scriptEditorV4RG2.tbHelpButton_Action"), choice.path,
                                 choice.what == helpPages::choice::home ? QStringLiteral("the help home") : QString());
}

// ---- interface refresh ----

void scriptEditorV4RG2::UIUpdateTimer_Action(windowTimer&)
{
    Refresh();
    const bool key = Window::frontmost() == this && visible();
    codesigningOptions().setEnabled(key);
    securityIcon().setEnabled(key);
    securityHardenRuntime().setEnabled(key);
    securityAppSandbox().setEnabled(key);
    if (!key)
        securityHardenRuntimeUsesEntitlements().setEnabled(false);
    else
        updateEntitlementsCheckbox();
    AppKit::setTextNSColor(progressLabel(), AppKit::NSColor_system(key ? "labelColor" : "disabledControlTextColor"));
}

// ---- sidebar ----

void scriptEditorV4RG2::sidebarLabel_Open(::sidebarLabel& label)
{
    AppKit::setTextNSColor(label, AppKit::NSColor_system("secondaryLabelColor"));
}

void scriptEditorV4RG2::sidebar_Paint(TWSidebar&) {}

void scriptEditorV4RG2::sidebar_tintChanged(TWSidebar&)
{
    TWScrollView20201().updateSelectionBackgroundStyle();
}

// ---- notes ----

void scriptEditorV4RG2::notesField_Open(kx::ui::Control&)
{
    // Typed text stays as typed: our text area makes no links, dashes, smart
    // quotes or pictures from what is typed, so there is nothing to turn off.
}

void scriptEditorV4RG2::notesField_TextChange(kx::ui::Control&)
{
    m_notes.textChanged();
}

void scriptEditorV4RG2::documentNotesSave()
{
    m_notes.save(notesField(), mdocument);
}

// ---- progress rows to the log ----

void scriptEditorV4RG2::myProgressList_itemAdded(TWStackViewItem& row)
{
    if (auto* header = dynamic_cast<progressHeader*>(&row)) {
        mlog->addDivider(header->leftCaption()->text() + QStringLiteral(" - ") + header->rightCaption()->text());
    } else if (auto* message = dynamic_cast<progressMessage*>(&row)) {
        QString text = message->message()->text();
        const QString explanation = message->explaination()->text();
        if (!explanation.isEmpty())
            text += windowLog::kEndOfLine + explanation;
        mlog->append(text);
    }
}
