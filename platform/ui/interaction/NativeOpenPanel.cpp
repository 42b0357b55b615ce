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

template <typename Body>
kx::ns::Implementation onPanel(Body body) { return receiver::method<NativeOpenPanel>(body); }

template <typename Body>
kx::ns::Implementation onPanelVoid(Body body) { return receiver::voidMethod<NativeOpenPanel>(body); }

// A Boolean setting of the OpenPanel value, read and written by message.
void addFlag(const kx::ns::Class* cls, const char* getter, const char* setter, bool OpenPanel::*openField,
             bool FilePanel::*fileField)
{
    cls->addMethod(getter, onPanel([=](NativeOpenPanel& p, const QVariantList&) {
        return openField ? p.settings().*openField : p.settings().*fileField;
    }), "c@:");
    cls->addMethod(setter, onPanelVoid([=](NativeOpenPanel& p, const QVariantList& a) {
        (openField ? p.settings().*openField : p.settings().*fileField) = a.value(0).toBool();
    }), "v@:c");
}

void addText(const kx::ns::Class* cls, const char* getter, const char* setter, QString FilePanel::*field)
{
    cls->addMethod(getter, onPanel([field](NativeOpenPanel& p, const QVariantList&) { return p.settings().*field; }), "@@:");
    cls->addMethod(setter, onPanelVoid([field](NativeOpenPanel& p, const QVariantList& a) {
        p.settings().*field = a.value(0).toString();
    }), "v@:@");
}

QStringList texts(const kx::ns::Array* array)
{
    QStringList list;
    if (!array)
        return list;
    for (const auto& object : array->objects()) {
        if (auto* text = kx::ns::objectCast<kx::ns::String>(object.get()))
            list << text->value();
    }
    return list;
}

void installMethods(const kx::ns::Class* cls)
{
    cls->metaclass()->addMethod("openPanel", [](Handle, const QByteArray&, const QVariantList&) -> QVariant {
        // Autoreleased, as the platform hands it out: a holder retains it.
        NativeOpenPanel* panel = NativeOpenPanel::make().leak();
        kx::ns::autorelease(panel);
        return kx::ns::handleValue(panel->handle());
    }, "@@:");

    addFlag(cls, "canChooseDirectories", "setCanChooseDirectories:", &OpenPanel::canChooseDirectories, nullptr);
    addFlag(cls, "canChooseFiles", "setCanChooseFiles:", &OpenPanel::canChooseFiles, nullptr);
    addFlag(cls, "resolvesAliases", "setResolvesAliases:", &OpenPanel::resolvesAliases, nullptr);
    addFlag(cls, "allowsMultipleSelection", "setAllowsMultipleSelection:", &OpenPanel::allowsMultipleSelection, nullptr);
    addFlag(cls, "canDownloadUbiquitousContents", "setCanDownloadUbiquitousContents:", nullptr,
            &FilePanel::canDownloadUbiquitousContents);
    addFlag(cls, "showsHiddenFiles", "setShowsHiddenFiles:", nullptr, &FilePanel::showsHiddenFiles);
    addText(cls, "prompt", "setPrompt:", &FilePanel::prompt);
    addText(cls, "message", "setMessage:", &FilePanel::message);
    addText(cls, "title", "setTitle:", &FilePanel::title);

    cls->addMethod("directoryURL", onPanel([](NativeOpenPanel& p, const QVariantList&) {
        return valueOf(p.directoryURL());
    }), "@@:");
    cls->addMethod("setDirectoryURL:", onPanelVoid([](NativeOpenPanel& p, const QVariantList& a) {
        p.setDirectoryURL(kx::ns::objectCast<kx::ns::Url>(kx::ns::objectFromValue(a.value(0))));
    }), "v@:@");
    cls->addMethod("allowedFileTypes", onPanel([](NativeOpenPanel& p, const QVariantList&) {
        QList<kx::ns::Ref<kx::ns::Object>> names;
        for (const QString& name : p.settings().allowedFileTypes)
            names << kx::ns::String::make(name);
        return valueOf(kx::ns::Array::make(names));
    }), "@@:");
    cls->addMethod("setAllowedFileTypes:", onPanelVoid([](NativeOpenPanel& p, const QVariantList& a) {
        p.settings().allowedFileTypes = texts(kx::ns::objectCast<kx::ns::Array>(kx::ns::objectFromValue(a.value(0))));
    }), "v@:@");
    cls->addMethod("URLs", onPanel([](NativeOpenPanel& p, const QVariantList&) { return valueOf(p.URLs()); }), "@@:");
    cls->addMethod("URL", onPanel([](NativeOpenPanel& p, const QVariantList&) {
        const kx::ns::Ref<kx::ns::Array> urls = p.URLs();
        return urls->count() ? valueOf(urls->objects().first()) : QVariant();
    }), "@@:");
    cls->addMethod("isVisible", onPanel([](NativeOpenPanel& p, const QVariantList&) { return p.isVisible(); }), "c@:");
    cls->addMethod("orderOut:", onPanelVoid([](NativeOpenPanel& p, const QVariantList&) { p.orderOut(); }), "v@:@");
    cls->addMethod("beginSheetModalForWindow:completionHandler:", onPanelVoid([](NativeOpenPanel& p, const QVariantList& a) {
        const Handle window = kx::ns::handleFromValue(a.value(0));
        // A window's handle is its top-level widget's address, live while registered.
        QWidget* widget = kx::ns::NativeHandles::classOf(window) ? reinterpret_cast<QWidget*>(quintptr(window)) : nullptr;
        p.beginSheetModalForWindow(widget, a.value(1).value<ModalCompletion>());
    }), "v@:@@?");
}

} // namespace

const kx::ns::Class* NativeOpenPanel::nativeClass()
{
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* made = kx::ns::Class::registerClass(QStringLiteral("NSOpenPanel"), NativeSavePanel::nativeClass());
        installMethods(made);
        return made;
    }();
    return cls;
}

NativeOpenPanel::NativeOpenPanel() : NativeObject(nativeClass()) {}

kx::ns::Ref<NativeOpenPanel> NativeOpenPanel::make()
{
    return kx::ns::Ref<NativeOpenPanel>::adopt(new NativeOpenPanel());
}

kx::ns::Ref<kx::ns::Url> NativeOpenPanel::directoryURL() const
{
    if (m_settings.directory.isEmpty())
        return nullptr;
    return kx::ns::Url::fileURLWithPath(m_settings.directory, true);
}

void NativeOpenPanel::setDirectoryURL(const kx::ns::Url* url)
{
    if (!url || !url->isFileURL() || !QFileInfo(url->path()).isDir())
        return;
    m_settings.directory = url->path();
}

kx::ns::Ref<kx::ns::Array> NativeOpenPanel::URLs() const
{
    QList<kx::ns::Ref<kx::ns::Object>> urls;
    for (const QString& path : m_chosen)
        urls << kx::ns::Url::fileURLWithPath(path, QFileInfo(path).isDir());
    return kx::ns::Array::make(urls);
}

void NativeOpenPanel::beginSheetModalForWindow(QWidget* window, ModalCompletion completion)
{
    QWidget* parent = window ? window->window() : nullptr;
    m_chosen.clear();
    m_visible = true;
    kx::ns::Ref<NativeOpenPanel> self(this);
    Interaction::current()->beginOpenPanel(m_settings, parent, [self, completion](const PanelResult& result) {
        NativeOpenPanel& panel = *self;
        panel.m_visible = false;
        const bool ok = result.response == ModalResponse::OK;
        if (ok)
            panel.m_chosen = result.paths;
        if (completion)
            Application::atBoundary([&] { completion(ok ? ModalResponse::OK : ModalResponse::Cancel); });
    });
}

} // namespace kx::ui
