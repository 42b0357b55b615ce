/*
 * Drives a native save panel by messages and delivers its result later through a queue. showWithin
 * stores the callback and starts the sheet, completionHandler turns the native response into a
 * queued file and callback, and distributeResponses runs the queued callbacks. The object must be
 * owned by a shared_ptr before it is shown or given an accessory view, since both use
 * shared_from_this. The property accessors keep no copy of their values but ask the native panel.
 * An accessory view is borrowed from its place in the program and put back when the panel gives it
 * up.
 */
#include "app/core/appkit/NSSavePanel2019.h"

#include "app/core/appkit/NSPanelDirectory.h"
#include "app/core/appkit/PanelSheet.h"
#include "app/core/appkit/NSSavePanelAccessoryView.h"

#include "shared/kit/FileNames.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/interaction/NativeSavePanel.h"
#include "platform/ui/windows/Window.h"

#include <QWidget>

namespace {

kx::ns::Object* makeNativePanel()
{
    // The platform's class exists from the start in a native run-time.
    kx::ui::NativeSavePanel::nativeClass();
    const kx::ns::Class* cls = kx::ns::Class::named(QStringLiteral("NSSavePanel"));
    return kx::ns::objectFromValue(kx::ns::sendMessage(cls, "savePanel"));
}

} // namespace

// By Cocoa convention the answer to savePanel is not owned by the caller, hence the retain.
NSSavePanel2019::NSSavePanel2019() : OSObject(makeNativePanel(), true) {}

NSSavePanel2019::NSSavePanel2019(kx::ns::Object* handle, bool retain) : OSObject(handle, retain) {}

NSSavePanel2019::~NSSavePanel2019()
{
    // Runs while the OSObject base, and with it mHandle, still exists, which the messages sent by
    // removeAccessoryView need.
    removeAccessoryView();
}

// One list for the whole program, built on first use. Its strong references keep a panel alive for
// as long as it is listed.
QList<std::shared_ptr<NSSavePanel2019>>& NSSavePanel2019::waitingArea()
{
    static QList<std::shared_ptr<NSSavePanel2019>> panels;
    return panels;
}

// One queue shared by the save panels. An entry pairs a callback with the two values it will be
// called with, the file and the panel.
QList<NSSavePanel2019::Response>& NSSavePanel2019::responses()
{
    static QList<Response> queue;
    return queue;
}

// ---- showing and answering ----

void NSSavePanel2019::showWithin(kx::ui::Window& window, savePanelCallBack callback)
{
    showOn(static_cast<std::int64_t>(window.handle()), std::move(callback));
}

void NSSavePanel2019::showWithin(kx::ui::Control& view, savePanelCallBack callback)
{
    kx::ui::Window* window = view.window();
    if (!window)
        throw kx::NilObjectException(QStringLiteral("NSSavePanel2019.showWithin: the view is in no window"));
    showOn(static_cast<std::int64_t>(window->handle()), std::move(callback));
}

void NSSavePanel2019::showOn(std::int64_t window, savePanelCallBack callback)
{
    // Tested before anything changes, so a refused call leaves the earlier callback in place.
    if (!callback)
        throw kx::NilObjectException(QStringLiteral("NSSavePanel2019.showWithin: no callback"));
    // Throws std::bad_weak_ptr when no shared_ptr owns this object, for example for a panel made
    // on the stack; the stored callback is then still unchanged.
    std::shared_ptr<NSSavePanel2019> self = shared_from_this();
    m_cDelegate = std::move(callback);
    PanelSheet::begin(self, mHandle, window);
}

// Only the response 1 queues a result. With another value the callback is not queued, and the
// sheet is just ended.
void NSSavePanel2019::completionHandler(qint64 response)
{
    // Keeps the panel alive to the end of this method, whatever the calls below let go of.
    std::shared_ptr<NSSavePanel2019> self = shared_from_this();
    if (response == 1) {
        const QVariant answer = kx::ns::sendMessage(mHandle, "URL");
        auto* fileURL = kx::ns::objectCast<kx::ns::Url>(kx::ns::objectFromValue(answer));
        // A missing URL does not stop the answer: the callback then gets a file item built from an
        // empty path.
        const kx::FileItem file(fileURL ? fileURL->path() : QString());
        // The callback is copied into the entry, so a later showWithin that stores another one
        // does not alter this answer.
        PanelSheet::queue<NSSavePanel2019>(Response{m_cDelegate, {file, self}});
        if (NSSavePanelAccessoryView* view = accessoryView())
            view->lockView(QStringLiteral("NSSavePanel2019.completionHandler"));
    }
    PanelSheet::end(self);
}

void NSSavePanel2019::distributeResponses()
{
    PanelSheet::distribute<NSSavePanel2019>([](const Response& entry) {
        if (entry.first)
            entry.first(entry.second.first, entry.second.second);
    });
}

void NSSavePanel2019::close()
{
    // Sends the panel orderOut: with itself as the sender. No response is queued here and the
    // stored callback stays.
    kx::ns::sendMessage(mHandle, "orderOut:", {kx::ns::handleValue(kx::ns::handleOf(mHandle))});
}

// ---- type and tag lists ----

QStringList NSSavePanel2019::texts(kx::ns::Object* object)
{
    QStringList list;
    // An object that is not an array gives an empty list, not an error.
    auto* array = kx::ns::objectCast<kx::ns::Array>(object);
    if (!array)
        return list;
    for (std::uint64_t i = 0; i < array->count(); ++i)
        list << Tarnkit::RadoValue(array->objectAtIndex(i)).toString();
    return list;
}

kx::ns::Ref<kx::ns::Object> NSSavePanel2019::arrayOf(const QStringList& texts)
{
    // Mutable so that it can be filled here; the order and any duplicates of the texts are kept.
    kx::ns::Ref<kx::ns::Array> array = kx::ns::Array::makeMutable();
    for (const QString& text : texts)
        array->addObject(kx::ns::String::make(text));
    return array;
}

void NSSavePanel2019::allowedFileTypes(const QStringList& types)
{
    // The local Ref owns the array until the message has been sent, as get() hands on a bare
    // pointer.
    const kx::ns::Ref<kx::ns::Object> array = arrayOf(types);
    setAllowedFileTypesNSArray(array.get());
}

QStringList NSSavePanel2019::allowedFileTypes() const
{
    return texts(allowedFileTypesNSArray());
}

void NSSavePanel2019::tagNames(const QStringList& names)
{
    // An empty list sends nothing and leaves the panel's tags as they are, whereas
    // allowedFileTypes passes an empty array on.
    if (names.isEmpty())
        return;
    const kx::ns::Ref<kx::ns::Object> array = arrayOf(names);
    setTagNamesNSArray(array.get());
}

QStringList NSSavePanel2019::tagNames() const
{
    return texts(tagNamesNSArray());
}

kx::ns::Object* NSSavePanel2019::allowedFileTypesNSArray() const
{
    // Newer systems answer content types; older ones the type names.
    const char* selector = kx::ns::respondsToSelector(mHandle, "allowedContentTypes") ? "allowedContentTypes" : "allowedFileTypes";
    return kx::ns::objectFromValue(kx::ns::sendMessage(mHandle, selector));
}

void NSSavePanel2019::setAllowedFileTypesNSArray(kx::ns::Object* array)
{
    kx::ns::sendMessage(mHandle, "setAllowedFileTypes:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(array))});
}

kx::ns::Object* NSSavePanel2019::tagNamesNSArray() const
{
    return kx::ns::objectFromValue(kx::ns::sendMessage(mHandle, "tagNames"));
}

void NSSavePanel2019::setTagNamesNSArray(kx::ns::Object* array)
{
    kx::ns::sendMessage(mHandle, "setTagNames:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(array))});
}

// ---- plain properties ----

bool NSSavePanel2019::flag(const char* selector) const { return kx::ns::sendMessage(mHandle, selector).toBool(); }
// The trailing colon is part of a selector's name: setters take one argument and need it, as in
// setTitle:, while getters have none.
void NSSavePanel2019::setFlag(const char* selector, bool value) { kx::ns::sendMessage(mHandle, selector, {value}); }
QString NSSavePanel2019::text(const char* selector) const { return kx::ns::sendMessage(mHandle, selector).toString(); }
void NSSavePanel2019::setText(const char* selector, const QString& value) { kx::ns::sendMessage(mHandle, selector, {value}); }

bool NSSavePanel2019::canChooseDirectories() const { return flag("canChooseDirectories"); }
void NSSavePanel2019::setCanChooseDirectories(bool value) { setFlag("setCanChooseDirectories:", value); }
bool NSSavePanel2019::canCreateDirectories() const { return flag("canCreateDirectories"); }
void NSSavePanel2019::setCanCreateDirectories(bool value) { setFlag("setCanCreateDirectories:", value); }
bool NSSavePanel2019::canSelectHiddenExtension() const { return flag("canSelectHiddenExtension"); }
void NSSavePanel2019::setCanSelectHiddenExtension(bool value) { setFlag("setCanSelectHiddenExtension:", value); }
// The native getter is isExtensionHidden, unlike its neighbours, whose selectors equal the method
// names.
bool NSSavePanel2019::extensionHidden() const { return flag("isExtensionHidden"); }
void NSSavePanel2019::setExtensionHidden(bool value) { setFlag("setExtensionHidden:", value); }
bool NSSavePanel2019::showsHiddenFiles() const { return flag("showsHiddenFiles"); }
void NSSavePanel2019::setShowsHiddenFiles(bool value) { setFlag("setShowsHiddenFiles:", value); }
bool NSSavePanel2019::allowsOtherFileTypes() const { return flag("allowsOtherFileTypes"); }
void NSSavePanel2019::setAllowsOtherFileTypes(bool value) { setFlag("setAllowsOtherFileTypes:", value); }
bool NSSavePanel2019::showsTagField() const { return flag("showsTagField"); }
void NSSavePanel2019::setShowsTagField(bool value) { setFlag("setShowsTagField:", value); }
// PromptText is the panel's native message, while the native prompt is reached through
// ActionButtonCaption; the two are easily swapped.
QString NSSavePanel2019::PromptText() const { return text("message"); }
void NSSavePanel2019::setPromptText(const QString& value) { setText("setMessage:", value); }
QString NSSavePanel2019::suggestedFileName() const { return text("nameFieldStringValue"); }
void NSSavePanel2019::setSuggestedFileName(const QString& value) { setText("setNameFieldStringValue:", value); }
QString NSSavePanel2019::Title() const { return text("title"); }
void NSSavePanel2019::setTitle(const QString& value) { setText("setTitle:", value); }
QString NSSavePanel2019::ActionButtonCaption() const { return text("prompt"); }
void NSSavePanel2019::setActionButtonCaption(const QString& value) { setText("setPrompt:", value); }

kx::FileItem NSSavePanel2019::InitialDirectory() const { return NSPanelDirectory::get(mHandle); }

void NSSavePanel2019::setInitialDirectory(const kx::FileItem& folder)
{
    NSPanelDirectory::set(mHandle, folder,
                          QStringLiteral("NSSavePanel2019.InitialDirectory.Set failed to restore the initial directory. "));
}

// ---- the accessory view ----

NSSavePanelAccessoryView* NSSavePanel2019::accessoryView() const
{
    // m_maccessoryView is a bare pointer and may dangle. The guard expires with the view, so read
    // the pointer through this method.
    return m_accessoryGuard.expired() ? nullptr : m_maccessoryView;
}

void NSSavePanel2019::setAccessoryView(NSSavePanelAccessoryView& view)
{
    m_maccessoryView = &view;
    m_accessoryGuard = view.guard();
    view.setPanel(shared_from_this());
    const kx::ns::Handle native = view.handle();
    QWidget* widget = view.widget();
    // The old superview and parent are recorded before setAccessoryView: moves the view, because
    // removeAccessoryView needs them to put it back.
    view.setPreviousSuperView(kx::ns::handleFromValue(kx::ns::sendMessage(native, "superview")));
    view.setPreviousParentWidget(widget ? widget->parentWidget() : nullptr);
    kx::ns::sendMessage(mHandle, "setAccessoryView:", {kx::ns::handleValue(native)});
}

void NSSavePanel2019::removeAccessoryView()
{
    NSSavePanelAccessoryView* view = accessoryView();
    // No view was set, or it has been destroyed: there is nothing to put back, so just the pointer
    // is forgotten.
    if (!view) {
        m_maccessoryView = nullptr;
        return;
    }
    view->lockView(QStringLiteral("NSSavePanel2019.removeAccessoryView"));
    const kx::ns::Handle native = view->handle();
    // Leaving a superview drops that superview's reference, which could be the last one. This one
    // carries the view across the move, and the release further down balances it.
    kx::ns::sendMessage(native, "retain");
    // At most one of the two removals is sent, preferring the one that does not ask for a redraw.
    if (kx::ns::respondsToSelector(native, "removeFromSuperviewWithoutNeedingDisplay"))
        kx::ns::sendMessage(native, "removeFromSuperviewWithoutNeedingDisplay");
    else if (kx::ns::respondsToSelector(native, "removeFromSuperview"))
        kx::ns::sendMessage(native, "removeFromSuperview");
    // The panel gives the view up before the old superview takes it back; the other order could
    // pull it out of its restored place.
    kx::ns::sendMessage(mHandle, "setAccessoryView:", {kx::ns::handleValue(0)});
    if (view->previousSuperView())
        kx::ns::sendMessage(view->previousSuperView(), "addSubview:", {kx::ns::handleValue(native)});
    // Where no native message could put the view back (its old superview has
    // no native side of its own), the widget goes straight back to the parent it had.
    QWidget* widget = view->widget();
    QWidget* previous = view->previousParentWidget();
    // The parent is compared so that a widget already returned by addSubview: is not moved again.
    if (widget && previous && widget->parentWidget() != previous) {
        widget->setParent(previous);
        // Qt hides a widget when setParent is called on it, so it has to be shown again.
        widget->show();
    }
    kx::ns::sendMessage(native, "release");
    view->Close();
    // With the pointer cleared, a second call, such as the one from the destructor, finds no view
    // and does nothing more.
    m_maccessoryView = nullptr;
}
