/*
 * Showing, answering and delivering are separate steps. Both showWithin overloads end in showOn,
 * which stores the callback and gives the panel to PanelSheet; completionHandler then reads the
 * chosen URLs from the native panel and queues them with the callback; distributeResponses later
 * makes the calls. The queue and the waiting area are shared by all panels, while the stored
 * callback belongs to one panel. The flag and text properties are plain native messages sent
 * through small helpers.
 */
#include "app/controls/small/NSOpenPanel.h"

#include "app/core/appkit/NSPanelDirectory.h"
#include "app/core/appkit/PanelSheet.h"

#include "shared/kit/FileNames.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/interaction/NativeOpenPanel.h"
#include "platform/ui/windows/Window.h"

namespace {

// The result of nativeClass() is dropped: the call has to come before the lookup by name, so that
// the class can be found under it.
kx::ns::Object* makeNativePanel()
{
    // The platform's class exists from the start in a native run-time.
    kx::ui::NativeOpenPanel::nativeClass();
    const kx::ns::Class* cls = kx::ns::Class::named(QStringLiteral("NSOpenPanel"));
    return kx::ns::objectFromValue(kx::ns::sendMessage(cls, "openPanel"));
}

} // namespace

NSOpenPanel::NSOpenPanel() : OSObject(makeNativePanel(), true) {}

QList<std::shared_ptr<NSOpenPanel>>& NSOpenPanel::waitingArea()
{
    // Built on the first call, so start-up order does not matter; the reference lets callers
    // change the one shared list.
    static QList<std::shared_ptr<NSOpenPanel>> panels;
    return panels;
}

QList<NSOpenPanel::Response>& NSOpenPanel::responses()
{
    static QList<Response> queue;
    return queue;
}

void NSOpenPanel::showWithin(kx::ui::Window& window, openPanelCallBack callback)
{
    showOn(static_cast<std::int64_t>(window.handle()), std::move(callback));
}

void NSOpenPanel::showWithin(kx::ui::Control& view, openPanelCallBack callback)
{
    kx::ui::Window* window = view.trueWindow();
    if (!window)
        throw kx::NilObjectException(QStringLiteral("NSOpenPanel.showWithin: the view is in no window"));
    showOn(static_cast<std::int64_t>(window->handle()), std::move(callback));
}

void NSOpenPanel::showOn(std::int64_t window, openPanelCallBack callback)
{
    // shared_from_this needs a shared_ptr that already owns the panel; a panel made on the stack
    // throws std::bad_weak_ptr here. The callback is stored before the sheet begins, so it is in
    // place whenever the end is reported.
    std::shared_ptr<NSOpenPanel> self = shared_from_this();
    m_cDelegate = std::move(callback);
    PanelSheet::begin(self, mHandle, window);
}

void NSOpenPanel::completionHandler(qint64 result)
{
    // Holds the panel until this method returns, even if PanelSheet::end lets go of the last other
    // reference.
    std::shared_ptr<NSOpenPanel> self = shared_from_this();
    if (result == 1) {
        const QVariant answer = kx::ns::sendMessage(mHandle, "URLs");
        QList<kx::FileItem> files;
        // An answer that is no array leaves the list empty, and the callback is still queued with
        // it. An element that is no URL is skipped, so the order stays but the list can be
        // shorter.
        if (auto* urls = kx::ns::objectCast<kx::ns::Array>(kx::ns::objectFromValue(answer))) {
            for (std::uint64_t i = 0; i < urls->count(); ++i) {
                if (auto* url = kx::ns::objectCast<kx::ns::Url>(urls->objectAtIndex(i).get()))
                    files << kx::FileItem(url->path());
            }
        }
        // The entry has its own copy of the callback, so showing the panel again with another one
        // does not change an answer already queued.
        PanelSheet::queue<NSOpenPanel>(Response{m_cDelegate, files, self});
    }
    PanelSheet::end(self);
}

void NSOpenPanel::distributeResponses()
{
    PanelSheet::distribute<NSOpenPanel>([](const Response& entry) {
        // Calling an empty std::function would throw, so a panel shown without a callback is
        // passed over.
        if (std::get<0>(entry))
            std::get<0>(entry)(std::get<1>(entry), std::get<2>(entry));
    });
}

// ---- properties ----

bool NSOpenPanel::flag(const char* selector) const { return kx::ns::sendMessage(mHandle, selector).toBool(); }
void NSOpenPanel::setFlag(const char* selector, bool value) { kx::ns::sendMessage(mHandle, selector, {value}); }
QString NSOpenPanel::text(const char* selector) const { return kx::ns::sendMessage(mHandle, selector).toString(); }
void NSOpenPanel::setText(const char* selector, const QString& value) { kx::ns::sendMessage(mHandle, selector, {value}); }

bool NSOpenPanel::canChooseDirectories() const { return flag("canChooseDirectories"); }
void NSOpenPanel::setCanChooseDirectories(bool value) { setFlag("setCanChooseDirectories:", value); }
bool NSOpenPanel::canChooseFiles() const { return flag("canChooseFiles"); }
void NSOpenPanel::setCanChooseFiles(bool value) { setFlag("setCanChooseFiles:", value); }
bool NSOpenPanel::resolvesAliases() const { return flag("resolvesAliases"); }
void NSOpenPanel::setResolvesAliases(bool value) { setFlag("setResolvesAliases:", value); }
bool NSOpenPanel::allowsMultipleSelection() const { return flag("allowsMultipleSelection"); }
void NSOpenPanel::setAllowsMultipleSelection(bool value) { setFlag("setAllowsMultipleSelection:", value); }
bool NSOpenPanel::canDownloadUbiquitousContents() const { return flag("canDownloadUbiquitousContents"); }
void NSOpenPanel::setCanDownloadUbiquitousContents(bool value) { setFlag("setCanDownloadUbiquitousContents:", value); }
bool NSOpenPanel::showsHiddenFiles() const { return flag("showsHiddenFiles"); }
void NSOpenPanel::setShowsHiddenFiles(bool value) { setFlag("setShowsHiddenFiles:", value); }
// AppKit calls the button's caption the prompt and the text shown to the user the message, so
// PromptText is not the native prompt.
QString NSOpenPanel::ActionButtonCaption() const { return text("prompt"); }
void NSOpenPanel::setActionButtonCaption(const QString& value) { setText("setPrompt:", value); }
QString NSOpenPanel::PromptText() const { return text("message"); }
void NSOpenPanel::setPromptText(const QString& value) { setText("setMessage:", value); }
QString NSOpenPanel::Title() const { return text("title"); }
void NSOpenPanel::setTitle(const QString& value) { setText("setTitle:", value); }

kx::FileItem NSOpenPanel::InitialDirectory() const { return NSPanelDirectory::get(mHandle); }

void NSOpenPanel::setInitialDirectory(const kx::FileItem& folder)
{
    NSPanelDirectory::set(mHandle, folder,
                          QStringLiteral("NSOpenPanel.InitialDirectory.Set failed to restore the initial directory. "));
}
