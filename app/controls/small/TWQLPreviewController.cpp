#include "app/controls/small/TWQLPreviewController.h"

#include "app/core/appkit/BridgeCallbacks.h"

#include "shared/kit/gui/WorkspaceIcons.h"

#include "platform/core/SystemLog.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/preview/PreviewPanel.h"

namespace TWQLPreviewController {

namespace {

using kx::ns::Class;
using kx::ns::Handle;

bool gHacked = false;
NSObjectToRadoMap* gForwardingMap = nullptr;
const Class* gDataSourceClass = nullptr;

// The framework's native window, text, canvas, scroll and list view classes.
const char* const kFrameworkClasses[] = {"RDOWindow", "RDOTextView", "RDOCanvasView", "RDOScrollView", "RDOListboxView"};

void log(const char* text)
{
    kx::SystemLog::write(QString::fromLatin1(text));
}

std::shared_ptr<RadoWeakRef> liveReference(Handle receiver)
{
    std::shared_ptr<RadoWeakRef> reference = gForwardingMap ? gForwardingMap->find(std::int64_t(receiver)) : nullptr;
    return reference && reference->isAlive() ? reference : nullptr;
}

TWQLPreviewControllerDelegate* delegateFor(Handle receiver)
{
    const std::shared_ptr<RadoWeakRef> reference = liveReference(receiver);
    if (!reference)
        return nullptr;
    if (auto* delegate = reference->valueAs<TWQLPreviewControllerDelegate>())
        return delegate;
    return dynamic_cast<TWQLPreviewControllerDelegate*>(reference->valueAs<kx::ui::Control>());
}

TWQLPreviewPanelDataSource* dataSourceFor(Handle receiver)
{
    const std::shared_ptr<RadoWeakRef> reference = liveReference(receiver);
    return reference ? dynamic_cast<TWQLPreviewPanelDataSource*>(reference->valueAs<kx::ui::Control>()) : nullptr;
}

std::int64_t panelArgument(const QVariantList& arguments, int at)
{
    return std::int64_t(kx::ns::handleFromValue(arguments.value(at)));
}

} // namespace

// ---- module ----

bool mHacked()
{
    return gHacked;
}

NSObjectToRadoMap* forwardingMap()
{
    return gForwardingMap;
}

const kx::ns::Class* TWQLPreviewPanelDataSourceClass()
{
    return gDataSourceClass;
}

void hack()
{
    if (gHacked) {
        log("TWQLPreviewController.hack we're already hacked in");
        return;
    }
    // The framework's classes exist from the start in a native run-time; ours
    // are made at their first use.
    kx::ui::native::registerClasses();
    for (const char* name : kFrameworkClasses) {
        const Class* cls = Class::named(QString::fromLatin1(name));
        if (!cls)
            continue;
        // Adding only: a class's own method for a selector stays.
        cls->addMethod("acceptsPreviewPanelControl:", redirectAcceptsPreviewPanelControl, "c@:@");
        cls->addMethod("beginPreviewPanelControl:", redirectBeginPanelControl, "v@:@");
        cls->addMethod("endPreviewPanelControl:", redirectEndPanelControl, "v@:@");
    }
    const Class* made = Class::allocateClassPair(Class::NSObject(), QStringLiteral("TWQLPreviewPanelDataSource"));
    if (made) {
        Class::registerClassPair(made);
        gDataSourceClass = made;
    } else {
        // Made by an earlier run of the module's set-up in this process.
        gDataSourceClass = Class::named(QStringLiteral("TWQLPreviewPanelDataSource"));
    }
    if (gDataSourceClass) {
        gDataSourceClass->addProtocol(QStringLiteral("QLPreviewPanelDataSource"));
        gDataSourceClass->addMethod("numberOfPreviewItemsInPreviewPanel:", redirectNumberOfItems, "q@:@");
        gDataSourceClass->addMethod("previewPanel:previewItemAtIndex:", redirectItemAtIndex, "@@:@q");
    }
    if (!gForwardingMap)
        gForwardingMap = new NSObjectToRadoMap();   // kept for the run
    // The panel's generic pane shows the workspace's icon of a file.
    kx::ui::PreviewPanel::setIconProvider([](const QString& path) { return AppKit::iconImageForFile(path); });
    gHacked = true;
}

std::int64_t sharedPreviewPanel()
{
    kx::ui::PreviewPanel::nativeClass();
    const Class* cls = Class::named(QStringLiteral("QLPreviewPanel"));
    return std::int64_t(kx::ns::handleFromValue(kx::ns::sendMessage(cls, "sharedPreviewPanel")));
}

void dataSource(TWQLPreviewPanelDataSource* source)
{
    const Handle panel = Handle(sharedPreviewPanel());
    if (!source) {
        kx::ns::sendMessage(panel, "setDataSource:", {kx::ns::handleValue(0)});
        return;
    }
    if (source->dataSourceHandle() == 0)
        log("TWQLPreviewController.dataSource datasource is invalid");
    kx::ns::sendMessage(panel, "setDataSource:", {kx::ns::handleValue(Handle(source->dataSourceHandle()))});
}

void reloadData()
{
    kx::ns::sendMessage(Handle(sharedPreviewPanel()), "reloadData");
}

bool visible()
{
    return kx::ns::sendMessage(Handle(sharedPreviewPanel()), "isVisible").toBool();
}

void visible(bool value)
{
    const Handle panel = Handle(sharedPreviewPanel());
    kx::ns::sendMessage(panel, value ? "orderFront:" : "orderOut:", {kx::ns::handleValue(panel)});
}

// ---- native entry points ----

QVariant redirectAcceptsPreviewPanelControl(std::uint64_t receiver, const QByteArray&, const QVariantList& arguments)
{
    bool accepts = false;
    if (TWQLPreviewControllerDelegate* delegate = delegateFor(receiver))
        kx::appkit::forwardGuarded([&] { accepts = delegate->Quicklook_acceptsPanelControl(panelArgument(arguments, 0)); });
    return QVariant(accepts);
}

QVariant redirectBeginPanelControl(std::uint64_t receiver, const QByteArray&, const QVariantList& arguments)
{
    if (TWQLPreviewControllerDelegate* delegate = delegateFor(receiver))
        kx::appkit::forwardGuarded([&] { delegate->Quicklook_beginPanelControl(panelArgument(arguments, 0)); });
    return {};
}

QVariant redirectEndPanelControl(std::uint64_t receiver, const QByteArray&, const QVariantList& arguments)
{
    if (TWQLPreviewControllerDelegate* delegate = delegateFor(receiver))
        kx::appkit::forwardGuarded([&] { delegate->Quicklook_endPanelControl(panelArgument(arguments, 0)); });
    return {};
}

QVariant redirectNumberOfItems(std::uint64_t receiver, const QByteArray&, const QVariantList& arguments)
{
    std::int64_t count = 0;
    if (TWQLPreviewPanelDataSource* source = dataSourceFor(receiver))
        kx::appkit::forwardGuarded([&] { count = source->handleNumberOfItems(panelArgument(arguments, 0)); });
    return QVariant(qlonglong(count));
}

QVariant redirectItemAtIndex(std::uint64_t receiver, const QByteArray&, const QVariantList& arguments)
{
    std::int64_t item = 0;
    if (TWQLPreviewPanelDataSource* source = dataSourceFor(receiver)) {
        kx::appkit::forwardGuarded([&] {
            item = source->handleItemAtIndex(arguments.value(1).toLongLong(), panelArgument(arguments, 0));
        });
    }
    // The owner answers an object pointer (a file URL it keeps); the panel
    // gets the object itself.
    kx::ns::Object* object = kx::ns::objectOfHandle(std::uint64_t(item));
    return object ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(object)) : QVariant();
}

// ---- the data-source control ----

TWQLPreviewPanelDataSource::TWQLPreviewPanelDataSource()
{
    Constructor();
}

TWQLPreviewPanelDataSource::~TWQLPreviewPanelDataSource()
{
    destroy();
}

void TWQLPreviewPanelDataSource::Constructor()
{
    if (m_dataSourceHandle == 0)
        create();
}

void TWQLPreviewPanelDataSource::Destructor()
{
    destroy();
}

void TWQLPreviewPanelDataSource::Event_Open()
{
    if (m_dataSourceHandle == 0)
        create();
    NonVisualControl::Event_Open();
}

void TWQLPreviewPanelDataSource::Event_Close()
{
    destroy();
    NonVisualControl::Event_Close();
}

std::int64_t TWQLPreviewPanelDataSource::handleNumberOfItems(std::int64_t panel)
{
    if (!numberOfItems.isImplemented())
        return 0;
    return numberOfItems.raise(*this, panel);
}

std::int64_t TWQLPreviewPanelDataSource::handleItemAtIndex(std::int64_t index, std::int64_t panel)
{
    if (!itemAtIndex.isImplemented())
        return 0;
    return itemAtIndex.raise(*this, index, panel);
}

void TWQLPreviewPanelDataSource::create()
{
    if (!gHacked) {
        log("TWQLPreviewController.TWQLPreviewPanelDataSource.create We've not hacked into the Rado Window or TextView yet");
        return;
    }
    const Handle allocated = kx::ns::handleFromValue(kx::ns::sendMessage(gDataSourceClass, "alloc"));
    const Handle instance = kx::ns::handleFromValue(kx::ns::sendMessage(allocated, "init"));
    m_dataSourceHandle = std::int64_t(instance);
    if (!instance)
        log("TWQLPreviewController.TWQLPreviewPanelDataSource.create Failed to create a instance");
    gForwardingMap->register_(m_dataSourceHandle, RadoWeakRef::to(guard()));
}

void TWQLPreviewPanelDataSource::destroy()
{
    if (m_dataSourceHandle == 0)
        return;
    if (gForwardingMap)
        gForwardingMap->unregister(m_dataSourceHandle);
    kx::ns::sendMessage(Handle(m_dataSourceHandle), "release");
    m_dataSourceHandle = 0;
}

} // namespace TWQLPreviewController
