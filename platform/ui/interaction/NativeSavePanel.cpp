/*
 * Registers the NSSavePanel class with the runtime and carries out its messages on a C++ panel
 * object. Wrappers turn each message's QVariant arguments into calls on NativeSavePanel, and a
 * second set of wrappers first asks keepsSaveSettings(), so one method table serves both save
 * panels and the open panels derived from them. Setters gather their values in m_settings and a
 * few fields beside it. beginSheetModalForWindow() hands a copy of them to the interaction
 * service, and its callback writes the answer back before the completion runs. URL() and the tags
 * therefore hold the user's choice only from that point on.
 */
#include "platform/ui/interaction/NativeSavePanel.h"

#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/PanelDialog.h"
#include "platform/ui/kernel/NativeReceiverMethods.h"

#include <QFileInfo>
#include <QWidget>

namespace kx::ui {

using kx::ns::Handle;

namespace {

using receiver::valueOf;

// Null when the value holds no object or one that is not an array; the setters fed from here read
// that as none set.
kx::ns::Ref<kx::ns::Array> arrayFromValue(const QVariant& value)
{
    return kx::ns::Ref<kx::ns::Array>(kx::ns::objectCast<kx::ns::Array>(kx::ns::objectFromValue(value)));
}

// The body gets the receiving panel and the message's arguments without receiver or selector, so
// a.value(0) is the first argument proper.
template <typename Body>
kx::ns::Implementation onNativePanel(Body body) { return receiver::method<NativeSavePanel>(body); }

template <typename Body>
kx::ns::Implementation onNativePanelVoid(Body body) { return receiver::voidMethod<NativeSavePanel>(body); }

// The save panel's own settings: nil (and nothing set) on a kind of panel
// that keeps none of them.
template <typename Body>
kx::ns::Implementation onSavePanel(Body body)
{
    // The check runs with each message rather than at registration, because an open panel is
    // reached through these same methods. The explicit QVariant gives both branches of the
    // conditional one type, whatever the body returns.
    return onNativePanel([body](NativeSavePanel& p, const QVariantList& a) {
        return p.keepsSaveSettings() ? QVariant(body(p, a)) : QVariant();
    });
}

template <typename Body>
kx::ns::Implementation onSavePanelVoid(Body body)
{
    return onNativePanelVoid([body](NativeSavePanel& p, const QVariantList& a) {
        if (p.keepsSaveSettings())
            body(p, a);
    });
}

using Read = bool (*)(const NativeSavePanel&);
using Write = void (*)(NativeSavePanel&, bool);

// A Boolean setting every file panel has, read and written by message.
void addFlag(const kx::ns::Class* cls, const char* getter, const char* setter, Read read, Write write)
{
    // The function pointers are captured by copy, since the methods live on in the class long
    // after this call has returned. In the type strings "c" is the Boolean, "v" no result, "@" an
    // object and ":" the selector.
    cls->addMethod(getter, onNativePanel([read](NativeSavePanel& p, const QVariantList&) { return read(p); }), "c@:");
    // value(0) gives an invalid QVariant when the argument is missing, which reads as false
    // instead of running past the list.
    cls->addMethod(setter, onNativePanelVoid([write](NativeSavePanel& p, const QVariantList& a) { write(p, a.value(0).toBool()); }), "v@:c");
}

// A Boolean setting of the save panel's own.
void addSaveFlag(const kx::ns::Class* cls, const char* getter, const char* setter, Read read, Write write)
{
    cls->addMethod(getter, onSavePanel([read](NativeSavePanel& p, const QVariantList&) { return read(p); }), "c@:");
    cls->addMethod(setter, onSavePanelVoid([write](NativeSavePanel& p, const QVariantList& a) { write(p, a.value(0).toBool()); }), "v@:c");
}

// A text setting kept in the FilePanel part of the settings, picked by member pointer so that one
// pair of methods serves message, title and prompt. A nil or missing text is stored as an empty
// string.
void addText(const kx::ns::Class* cls, const char* getter, const char* setter, QString FilePanel::*field)
{
    cls->addMethod(getter, onNativePanel([field](NativeSavePanel& p, const QVariantList&) { return p.settings().*field; }), "@@:");
    cls->addMethod(setter, onNativePanelVoid([field](NativeSavePanel& p, const QVariantList& a) {
        p.settings().*field = a.value(0).toString();
    }), "v@:@");
}

// What every file panel answers, open panels included.
void installFilePanelMethods(const kx::ns::Class* cls)
{
    using P = NativeSavePanel;
    addFlag(cls, "canChooseDirectories", "setCanChooseDirectories:",
            [](const P& p) { return p.canChooseDirectories(); }, [](P& p, bool v) { p.setCanChooseDirectories(v); });
    addFlag(cls, "showsHiddenFiles", "setShowsHiddenFiles:",
            [](const P& p) { return p.settings().showsHiddenFiles; }, [](P& p, bool v) { p.settings().showsHiddenFiles = v; });
    cls->addMethod("isVisible", onNativePanel([](P& p, const QVariantList&) { return p.isVisible(); }), "c@:");

    addText(cls, "message", "setMessage:", &FilePanel::message);
    addText(cls, "title", "setTitle:", &FilePanel::title);
    addText(cls, "prompt", "setPrompt:", &FilePanel::prompt);

    cls->addMethod("directoryURL", onNativePanel([](P& p, const QVariantList&) { return valueOf(p.directoryURL()); }), "@@:");
    cls->addMethod("setDirectoryURL:", onNativePanelVoid([](P& p, const QVariantList& a) {
        // An argument that is not a URL casts to null, which setDirectoryURL() ignores, so nil
        // does not clear a folder set earlier.
        p.setDirectoryURL(kx::ns::objectCast<kx::ns::Url>(kx::ns::objectFromValue(a.value(0))));
    }), "v@:@");
    // allowedFileTypes(), its setter, URL() and the sheet call are virtual: an open panel
    // receiving these messages answers with its own versions.
    cls->addMethod("allowedFileTypes", onNativePanel([](P& p, const QVariantList&) { return valueOf(p.allowedFileTypes()); }), "@@:");
    cls->addMethod("setAllowedFileTypes:", onNativePanelVoid([](P& p, const QVariantList& a) {
        p.setAllowedFileTypes(arrayFromValue(a.value(0)));
    }), "v@:@");
    cls->addMethod("URL", onNativePanel([](P& p, const QVariantList&) { return valueOf(p.URL()); }), "@@:");
    cls->addMethod("orderOut:", onNativePanelVoid([](P& p, const QVariantList&) { p.orderOut(); }), "v@:@");
    cls->addMethod("beginSheetModalForWindow:completionHandler:", onNativePanelVoid([](P& p, const QVariantList& a) {
        const Handle window = kx::ns::handleFromValue(a.value(0));
        // A window's handle is its top-level widget's address, live while registered.
        QWidget* widget = kx::ns::NativeHandles::classOf(window) ? reinterpret_cast<QWidget*>(quintptr(window)) : nullptr;
        // An argument that holds no ModalCompletion gives an empty one, and the sheet then ends
        // without calling anything.
        p.beginSheetModalForWindow(widget, a.value(1).value<ModalCompletion>());
    }), "v@:@@?");
}

// The save panel's own settings.
void installSavePanelMethods(const kx::ns::Class* cls)
{
    using P = NativeSavePanel;
    addSaveFlag(cls, "canCreateDirectories", "setCanCreateDirectories:",
                [](const P& p) { return p.settings().canCreateDirectories; }, [](P& p, bool v) { p.settings().canCreateDirectories = v; });
    addSaveFlag(cls, "canSelectHiddenExtension", "setCanSelectHiddenExtension:",
                [](const P& p) { return p.settings().canSelectHiddenExtension; },
                [](P& p, bool v) { p.settings().canSelectHiddenExtension = v; });
    addSaveFlag(cls, "isExtensionHidden", "setExtensionHidden:",
                [](const P& p) { return p.settings().extensionHidden; }, [](P& p, bool v) { p.settings().extensionHidden = v; });
    addSaveFlag(cls, "allowsOtherFileTypes", "setAllowsOtherFileTypes:",
                [](const P& p) { return p.allowsOtherFileTypes(); }, [](P& p, bool v) { p.setAllowsOtherFileTypes(v); });
    addSaveFlag(cls, "showsTagField", "setShowsTagField:",
                [](const P& p) { return p.settings().showsTagField; }, [](P& p, bool v) { p.settings().showsTagField = v; });

    cls->addMethod("nameFieldStringValue", onSavePanel([](P& p, const QVariantList&) {
        return p.settings().nameFieldStringValue;
    }), "@@:");
    cls->addMethod("setNameFieldStringValue:", onSavePanelVoid([](P& p, const QVariantList& a) {
        p.settings().nameFieldStringValue = a.value(0).toString();
    }), "v@:@");
    // Content types have no objects of their own here: their identifiers stand for them.
    cls->addMethod("allowedContentTypes", onSavePanel([](P& p, const QVariantList&) { return valueOf(p.allowedFileTypes()); }), "@@:");
    cls->addMethod("tagNames", onSavePanel([](P& p, const QVariantList&) { return valueOf(p.tagNames()); }), "@@:");
    cls->addMethod("setTagNames:", onSavePanelVoid([](P& p, const QVariantList& a) { p.setTagNames(arrayFromValue(a.value(0))); }), "v@:@");
    cls->addMethod("accessoryView", onSavePanel([](P& p, const QVariantList&) { return kx::ns::handleValue(p.accessoryView()); }), "@@:");
    cls->addMethod("setAccessoryView:", onSavePanelVoid([](P& p, const QVariantList& a) {
        p.setAccessoryView(kx::ns::handleFromValue(a.value(0)));
    }), "v@:@");
}

void installPanelMethods(const kx::ns::Class* cls)
{
    // Added to the metaclass because the message goes to the class itself, not to an instance.
    cls->metaclass()->addMethod("savePanel", [](Handle, const QByteArray&, const QVariantList&) -> QVariant {
        // Autoreleased, as the platform hands it out: a holder retains it.
        NativeSavePanel* panel = NativeSavePanel::make().leak();
        // leak() gives up the Ref without releasing, so the panel's one reference passes to the
        // autorelease pool. The handle stays good for the sender until the pool drains.
        kx::ns::autorelease(panel);
        return kx::ns::handleValue(panel->handle());
    }, "@@:");
    installFilePanelMethods(cls);
    installSavePanelMethods(cls);
}

} // namespace

const kx::ns::Class* NativeSavePanel::nativeClass()
{
    // A local static, so the class is registered once, on first use. Nothing called while it is
    // being set up may come back to nativeClass(); the savePanel method does so through make(),
    // but only when the message is sent.
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* made = kx::ns::Class::registerClass(QStringLiteral("NSSavePanel"), kx::ns::Class::NSObject());
        installPanelMethods(made);
        return made;
    }();
    return cls;
}

NativeSavePanel::NativeSavePanel(const kx::ns::Class* cls) : NativeObject(cls) {}

kx::ns::Ref<NativeSavePanel> NativeSavePanel::make()
{
    // adopt() takes over the reference the new object starts with, where Ref(this) would add
    // another.
    return kx::ns::Ref<NativeSavePanel>::adopt(new NativeSavePanel(nativeClass()));
}

NativeSavePanel* NativeSavePanel::fromObject(kx::ns::Object* object)
{
    // Null for an object of another class; an open panel passes, being derived from this one.
    return dynamic_cast<NativeSavePanel*>(object);
}

QStringList NativeSavePanel::texts(const kx::ns::Array* array, bool describeOthers)
{
    QStringList list;
    if (!array)
        return list;
    // With a string "txt" and a number in the array, describeOthers gives "txt" and the number's
    // description; without it the list is just "txt". Empty slots are skipped either way.
    for (const auto& object : array->objects()) {
        if (auto* text = kx::ns::objectCast<kx::ns::String>(object.get()))
            list << text->value();
        else if (object && describeOthers)
            list << object->description();
    }
    return list;
}

kx::ns::Ref<kx::ns::Url> NativeSavePanel::directoryURL() const
{
    if (m_settings.directory.isEmpty())
        return nullptr;
    return kx::ns::Url::fileURLWithPath(m_settings.directory, true);
}

void NativeSavePanel::setDirectoryURL(const kx::ns::Url* url)
{
    // The panel shows a folder that exists; anything else leaves it as it was.
    if (!url || !url->isFileURL() || !QFileInfo(url->path()).isDir())
        return;
    m_settings.directory = url->path();
}

void NativeSavePanel::setAllowedFileTypes(const kx::ns::Ref<kx::ns::Array>& types)
{
    // The types are kept twice: as a new array of the same objects for the getter, so later
    // changes to the caller's array do not reach it, and as plain texts for the dialog. Nil
    // empties both.
    m_allowedFileTypes = types ? kx::ns::Array::make(types->objects()) : nullptr;
    m_settings.allowedFileTypes = texts(types.get(), true);
    // Shown, the panel follows at once, as the system's does: its options
    // view sits in the panel's own window.
    if (const Handle accessory = m_visible ? accessoryView() : 0)
        if (auto* dialog = qobject_cast<PanelDialog*>(reinterpret_cast<QWidget*>(quintptr(accessory))->window()))
            dialog->changeAllowedTypes(m_settings.allowedFileTypes);
}

void NativeSavePanel::setTagNames(const kx::ns::Ref<kx::ns::Array>& names)
{
    m_tagNames = names ? kx::ns::Array::make(names->objects()) : nullptr;
    m_settings.tagNames = texts(names.get(), true);
}

Handle NativeSavePanel::accessoryView() const
{
    // The handle is looked up afresh each time, because the view belongs to the caller and may be
    // gone since it was set. Callers turn the result into a QWidget pointer, so they must go
    // through here and not read m_accessoryView.
    return kx::ns::NativeHandles::classOf(m_accessoryView) ? m_accessoryView : 0;
}

void NativeSavePanel::beginSheetModalForWindow(QWidget* window, ModalCompletion completion)
{
    QWidget* parent = window ? window->window() : nullptr;
    // The widget pointer goes into this copy only; m_settings never holds one that could outlive
    // its view.
    SavePanel shown = m_settings;
    const Handle accessory = accessoryView();
    shown.accessoryView = accessory ? reinterpret_cast<QWidget*>(quintptr(accessory)) : nullptr;
    // Clears the choice of an earlier showing, so URL() is nil while the sheet is up and stays nil
    // after Cancel.
    m_url = nullptr;
    m_visible = true;
    // Captured by the callback below, this reference keeps the panel alive even if its owner lets
    // go while the sheet is open.
    kx::ns::Ref<NativeSavePanel> self(this);
    Interaction::current()->beginSavePanel(shown, parent, [self, completion](const PanelResult& result) {
        NativeSavePanel& panel = *self;
        // Cleared before the completion runs, so a block that asks isVisible gets no, and one that
        // shows the panel again is not undone here.
        panel.m_visible = false;
        if (result.response == ModalResponse::OK && !result.paths.isEmpty()) {
            panel.m_url = kx::ns::Url::fileURLWithPath(result.paths.first());
            // The user's extension and tag choices become the panel's settings, so the getters
            // answer them and the next showing starts from them. Cancel leaves both as they were.
            panel.m_settings.extensionHidden = result.extensionHidden;
            panel.m_settings.tagNames = result.tagNames;
            QList<kx::ns::Ref<kx::ns::Object>> names;
            for (const QString& name : result.tagNames)
                names << kx::ns::String::make(name);
            // The same tags as in m_settings, as string objects for the tagNames message; the two
            // must change together.
            panel.m_tagNames = kx::ns::Array::make(names);
        }
        // Decided by the URL and not by result.response: an OK that came with no paths is reported
        // as Cancel, so a block told OK can count on URL().
        const qint64 response = panel.m_url ? ModalResponse::OK : ModalResponse::Cancel;
        if (completion)
            Application::atBoundary([&] { completion(response); });
    });
}

} // namespace kx::ui
