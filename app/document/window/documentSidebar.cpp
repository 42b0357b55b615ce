/*
 * Pushes the current document's state into the sidebar's controls and carries the user's changes
 * back into it. No document is kept here: the methods that need one ask m_document() again, so
 * they follow whichever document the window has now. Values go out through showDocument and the
 * show methods, and come back through channelChosen, teamChosen and applySwitch. The page stack's
 * updating flag joins the two directions: the methods that fill the switches raise it, and those
 * three handlers return at once while it is up.
 */
#include "app/document/window/documentSidebar.h"

#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/document/header/cGroupAppInfoShort.h"
#include "app/document/window/documentControls.h"
#include "app/document/window/documentPageStack.h"
#include "app/document/window/securitySwitches.h"

#include "app/core/appkit/AppKitColours.h"
#include "shared/kit/AppKit.h"
#include "platform/ui/controls/Label.h"

#include "app/controls/wrappers/TWCheckBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/pages/advanced/advancedOptions.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FinderActions.h"

#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/windows/Window.h"

namespace {

// Collects the files of a drag in the order of its items. Items that carry no file are skipped, so
// a drag of file, text, file gives two entries, and a drag of text alone gives an empty list.
std::vector<kx::FileItem> droppedFilesOf(kx::ui::DragItem& item)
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

documentSidebar::documentSidebar(documentControls& controls, documentSource document, documentPageStack& pages,
                                 documentSidebarHost& host)
    : m_controls(controls), m_document(std::move(document)), m_pages(pages), m_host(host)
{
}

// Defined here because the header only forward-declares securitySwitches, and the unique_ptr needs
// the complete type to delete it.
documentSidebar::~documentSidebar() = default;

// Needs a bound document: unlike the other methods it uses m_document() without a null check. A
// document without code signing is fine and clears the selector's team.
void documentSidebar::showDocument()
{
    const std::shared_ptr<kestrixDocument> document = m_document();
    const std::shared_ptr<kxdCodeSigning> codesigning = document->codesigning();
    m_controls.identitySelector().setTeam(codesigning ? codesigning->team() : nullptr);
    m_controls.identitySelector().setSelectedChannel(document->channel());
    showChannelSwitches();
    // Comes after the channel's switches so that its value and enabled state for the entitlements
    // box are the ones that stay.
    showEntitlementsSwitch();
    // The cast gives null both when the document has no application and when its source is of
    // another kind; the Finder button is hidden in either case.
    const auto source = std::dynamic_pointer_cast<TWSourceApplication>(document->sourceApp);
    m_controls.appInfo().displayAppInfo(source);
    m_controls.showSourceAppInFinder().setVisible(source != nullptr);
}

// ---- security switches ----

securitySwitches& documentSidebar::switchTable()
{
    if (!m_switches) {
        using Box = securitySwitches::Box;
        // The cast is unchecked, so the number given for each switch must belong to a control that
        // the table makes as a TWCheckBox.
        auto box = [this](Box which) {
            return static_cast<TWCheckBox*>(m_controls.tableControl(securitySwitches::controlNumber(which)));
        };
        // The callbacks capture this, which holds because the sidebar owns the table and cannot be
        // copied. They ask for the document at each call, so the table need not be rebuilt when
        // another document is bound.
        controlTable::Host host{
            .updating = [this] { return m_pages.updating(); },
            .document = [this] { return m_document(); },
            // A mask of the wrong kind shows cleared; the sidebar reports
            // nothing of its own.
            .logUnreadable = [](const kx::RuntimeException&) {},
        };
        m_switches = std::make_unique<securitySwitches>(
            std::move(host), std::array<kx::ui::CheckBox*, 3>{box(Box::appSandbox), box(Box::hardenRuntime),
                                                             box(Box::usesEntitlements)},
            [this] { showEntitlementsSwitch(); });
    }
    return *m_switches;
}

void documentSidebar::showChannelSwitches()
{
    const std::shared_ptr<kestrixDocument> document = m_document();
    const auto codesigning = document ? document->codesigning() : nullptr;
    if (!codesigning)
        return;
    // The former value is put back instead of false, so a call made during a larger fill (flag
    // already true) leaves the flag true for the rest of that fill.
    const bool was = m_pages.updating();
    m_pages.setUpdating(true);
    switchTable().fill(*document);
    m_pages.setUpdating(was);
}

// Sandbox on: ticked and disabled. Sandbox off and hardened on: enabled, with the tick taken from
// the document. Both off: disabled, with the tick still taken from the document.
void documentSidebar::showEntitlementsSwitch()
{
    const std::shared_ptr<kestrixDocument> document = m_document();
    if (!document || !document->codesigning())
        return;
    const auto codesigning = document->codesigning();
    const quint64 channel = document->channel();
    const bool sandbox = Tarnkit::hasBitSet(codesigning->appSandbox(), channel);
    const bool hardened = Tarnkit::hasBitSet(codesigning->hardenRuntime(), channel);
    const bool was = m_pages.updating();
    m_pages.setUpdating(true);
    TWCheckBox& box = m_controls.securityHardenRuntimeUsesEntitlements();
    box.setEnabled(!sandbox && hardened);
    // The stored bit means "without entitlements", so the tick is its inverse. It lies in the same
    // mask as the channels' hardened bits but is tested without the channel, so one setting serves
    // all channels.
    box.setValue(sandbox
                 || !Tarnkit::hasBitSet(codesigning->hardenRuntime(), kxdCodeSigning::kHardenRuntimeWithoutEntitlements));
    m_pages.setUpdating(was);
}

void documentSidebar::applySwitch(int which)
{
    const std::shared_ptr<kestrixDocument> document = m_document();
    // While the sidebar fills its own boxes, a change event must not be written back as if the
    // user had made it.
    if (m_pages.updating() || !document || !document->codesigning())
        return;
    switchTable().changed(securitySwitches::Box(which));
}

void documentSidebar::securityIconOpened(iconWell& well)
{
    well.setImageScaling(3);
    well.setNSImage(AppKit::NSImage_withName(QStringLiteral("lock.shieldTemplate")));
}

// ---- identity selector and options ----

void documentSidebar::channelChosen(IdentitySelectorV14pte3& selector)
{
    const std::shared_ptr<kestrixDocument> document = m_document();
    if (m_pages.updating() || !document)
        return;
    // The document gets the channel before the host is told, so a window that refreshes in
    // channelChanged reads the new one.
    document->setChannel(selector.selectedChannel());
    m_host.channelChanged();
}

void documentSidebar::teamChosen(IdentitySelectorV14pte3& selector)
{
    const std::shared_ptr<kestrixDocument> document = m_document();
    if (m_pages.updating() || !document)
        return;
    if (auto codesigning = document->codesigning())
        codesigning->setTeam(selector.team());
    document->markAsDirty(0);
    m_host.teamChanged();
}

void documentSidebar::showSigningOptions()
{
    auto options = std::make_shared<advancedOptions>();
    options->setDocument(m_document());
    // The tab is chosen before the sheet is shown; without a tab panel the sheet still opens.
    if (kx::ui::TabPanel* tabs = options->TabPanel1())
        tabs->setValue(1);
    options->ShowModalWithin(m_host.window());
}

// ---- the application box ----

void documentSidebar::applicationDragEntered()
{
    m_controls.appInfo().setDropHighlightRing(true);
}

void documentSidebar::applicationDragExited()
{
    m_controls.appInfo().setDropHighlightRing(false);
}

void documentSidebar::applicationDropped(kx::ui::DragItem& item)
{
    QList<kx::Variant> files;
    for (const kx::FileItem& file : droppedFilesOf(item))
        files.append(kx::Variant(file));
    // The host is called even when the list is empty, so it has to cope with a drop that held no
    // files.
    m_host.filesDropped(kx::Variant(files), kx::Variant::fromGuardedObject(m_controls.appInfo().guard()));
}

void documentSidebar::finderButtonOpened(kx::ui::Control& control)
{
    auto& button = static_cast<kx::ui::PushButton&>(control);
    button.setBordered(false);
    // The system's follow-link arrow, scaled down to the button, never up.
    kx::ns::Object* image = AppKit::NSImage_withName(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate"));
    const QImage picture = kx::ui::appkit::imageOfValue(kx::ns::handleValue(kx::ns::handleOf(image)));
    // If the system has no such image the button is left without an icon.
    if (!picture.isNull())
        button.setImage(QIcon(QPixmap::fromImage(picture)));
}

void documentSidebar::revealApplication()
{
    const std::shared_ptr<kestrixDocument> document = m_document();
    if (!document || !document->sourceApp)
        return;
    const kx::FileItem file = document->sourceApp->file();
    if (!file.isNull())
        Tarnkit::showInFinder(file);
}

// ---- the window's key state ----

void documentSidebar::showKeyState()
{
    kx::ui::Window& window = m_host.window();
    window.Refresh();
    const bool key = kx::ui::Window::frontmost() == &window && window.visible();
    m_controls.codesigningOptions().setEnabled(key);
    m_controls.securityIcon().setEnabled(key);
    m_controls.securityHardenRuntime().setEnabled(key);
    m_controls.securityAppSandbox().setEnabled(key);
    // Being key is not enough to enable this box: in a key window with a sandboxed channel it must
    // stay disabled, so the decision is left to showEntitlementsSwitch.
    if (!key)
        m_controls.securityHardenRuntimeUsesEntitlements().setEnabled(false);
    else
        showEntitlementsSwitch();
    AppKit::setTextNSColor(m_controls.progressLabel(),
                           AppKit::NSColor_system(key ? "labelColor" : "disabledControlTextColor"));
}
