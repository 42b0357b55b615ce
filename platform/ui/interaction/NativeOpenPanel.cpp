/*
 * Presents the open panel as an object of the native runtime, of class NSOpenPanel. Messages read
 * and write the object's settings; starting the sheet packs them into an OpenPanel value for the
 * interaction service. The answer comes back later through a callback, which stores the chosen
 * paths that URLs and URL are built from.
 */
#include "platform/ui/interaction/NativeOpenPanel.h"

#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/kernel/NativeReceiverMethods.h"

#include <QFileInfo>
#include <QWidget>

namespace kx::ui {

using kx::ns::Handle;

namespace {

using receiver::valueOf;

// The body receives the panel itself and the message's arguments; the void form below is for
// messages that answer nothing.
template <typename Body>
kx::ns::Implementation onOpenPanel(Body body) { return receiver::method<NativeOpenPanel>(body); }

template <typename Body>
kx::ns::Implementation onOpenPanelVoid(Body body) { return receiver::voidMethod<NativeOpenPanel>(body); }

// A Boolean setting of the open panel's own, read and written by message.
void addFlag(const kx::ns::Class* cls, const char* getter, const char* setter, bool (*read)(const NativeOpenPanel&),
             void (*write)(NativeOpenPanel&, bool))
{
    cls->addMethod(getter, onOpenPanel([read](NativeOpenPanel& p, const QVariantList&) { return read(p); }), "c@:");
    // A missing argument reads as an invalid QVariant, which toBool makes false.
    cls->addMethod(setter, onOpenPanelVoid([write](NativeOpenPanel& p, const QVariantList& a) { write(p, a.value(0).toBool()); }), "v@:c");
}

// A chosen item as a file URL: a folder's marked as one, as it is now.
kx::ns::Ref<kx::ns::Url> chosenURL(const QString& path)
{
    // The disk is asked each time a URL is built, so an item removed since it was chosen is marked
    // as a file.
    return kx::ns::Url::fileURLWithPath(path, QFileInfo(path).isDir());
}

void installOpenPanelMethods(const kx::ns::Class* cls)
{
    using P = NativeOpenPanel;
    cls->metaclass()->addMethod("openPanel", [](Handle, const QByteArray&, const QVariantList&) -> QVariant {
        // Autoreleased, as the platform hands it out: a holder retains it.
        NativeOpenPanel* panel = NativeOpenPanel::make().leak();
        kx::ns::autorelease(panel);
        return kx::ns::handleValue(panel->handle());
    }, "@@:");

    addFlag(cls, "canChooseFiles", "setCanChooseFiles:",
            [](const P& p) { return p.canChooseFiles(); }, [](P& p, bool v) { p.setCanChooseFiles(v); });
    addFlag(cls, "resolvesAliases", "setResolvesAliases:",
            [](const P& p) { return p.resolvesAliases(); }, [](P& p, bool v) { p.setResolvesAliases(v); });
    addFlag(cls, "allowsMultipleSelection", "setAllowsMultipleSelection:",
            [](const P& p) { return p.allowsMultipleSelection(); }, [](P& p, bool v) { p.setAllowsMultipleSelection(v); });
    addFlag(cls, "canDownloadUbiquitousContents", "setCanDownloadUbiquitousContents:",
            [](const P& p) { return p.settings().canDownloadUbiquitousContents; },
            [](P& p, bool v) { p.settings().canDownloadUbiquitousContents = v; });
    cls->addMethod("URLs", onOpenPanel([](P& p, const QVariantList&) { return valueOf(p.URLs()); }), "@@:");
}

} // namespace

const kx::ns::Class* NativeOpenPanel::nativeClass()
{
    // The static's initializer runs once, so the class is registered and given its methods a
    // single time. The superclass is asked for first, as registering needs it.
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* made = kx::ns::Class::registerClass(QStringLiteral("NSOpenPanel"), NativeSavePanel::nativeClass());
        installOpenPanelMethods(made);
        return made;
    }();
    return cls;
}

NativeOpenPanel::NativeOpenPanel() : NativeSavePanel(nativeClass()) {}

kx::ns::Ref<NativeOpenPanel> NativeOpenPanel::make()
{
    return kx::ns::Ref<NativeOpenPanel>::adopt(new NativeOpenPanel());
}

OpenPanel NativeOpenPanel::shown() const
{
    OpenPanel panel;
    // Assigning through the base copies every FilePanel field at once, so a field added there
    // comes along by itself. The open panel's own flags are not part of it and are set one by one
    // below; a new one must be added here too.
    static_cast<FilePanel&>(panel) = settings();
    panel.canChooseFiles = m_canChooseFiles;
    panel.canChooseDirectories = canChooseDirectories();
    panel.resolvesAliases = m_resolvesAliases;
    panel.allowsMultipleSelection = m_allowsMultipleSelection;
    return panel;
}

kx::ns::Ref<kx::ns::Array> NativeOpenPanel::allowedFileTypes() const
{
    QList<kx::ns::Ref<kx::ns::Object>> names;
    for (const QString& name : settings().allowedFileTypes)
        names << kx::ns::String::make(name);
    return kx::ns::Array::make(names);
}

void NativeOpenPanel::setAllowedFileTypes(const kx::ns::Ref<kx::ns::Array>& types)
{
    // Only the strings: an open panel has no use for other items' descriptions.
    settings().allowedFileTypes = texts(types.get(), false);
}

kx::ns::Ref<kx::ns::Array> NativeOpenPanel::URLs() const
{
    QList<kx::ns::Ref<kx::ns::Object>> urls;
    for (const QString& path : m_chosen)
        urls << chosenURL(path);
    return kx::ns::Array::make(urls);
}

kx::ns::Ref<kx::ns::Url> NativeOpenPanel::URL() const
{
    // Null before an OK answer, after a cancelled sheet, and while a sheet is waiting, as starting
    // one clears the paths.
    return m_chosen.isEmpty() ? nullptr : chosenURL(m_chosen.first());
}

void NativeOpenPanel::beginSheetModalForWindow(QWidget* window, ModalCompletion completion)
{
    // A control inside a window stands for its top-level window. Without a window the parent is
    // null, and the panel is application-modal instead of a sheet.
    QWidget* parent = window ? window->window() : nullptr;
    // Cleared before the panel shows, so a cancelled sheet does not leave the paths of an earlier
    // answer in URLs.
    m_chosen.clear();
    setVisible(true);
    // The callback captures this reference, which keeps the panel alive until the answer comes,
    // even when the caller has let go of it.
    kx::ns::Ref<NativeOpenPanel> self(this);
    Interaction::current()->beginOpenPanel(shown(), parent, [self, completion](const PanelResult& result) {
        NativeOpenPanel& panel = *self;
        panel.setVisible(false);
        // Any response but OK is passed on as Cancel, so a sheet abandoned with -1001 reaches the
        // completion as 0.
        const bool ok = result.response == ModalResponse::OK;
        if (ok)
            panel.m_chosen = result.paths;
        // The completion runs last, so it already finds the panel hidden and the new paths in
        // URLs. An empty one is skipped, as calling an empty std::function throws.
        if (completion)
            Application::atBoundary([&] { completion(ok ? ModalResponse::OK : ModalResponse::Cancel); });
    });
}

} // namespace kx::ui
