/*
 * Keeps the one preview panel and answers the native messages sent to it. Messages reach the panel
 * through onPanel, which finds the receiving object and calls the matching C++ method. Coming on
 * screen runs in a fixed order: a controller is looked for, the items are fetched from the data
 * source as plain paths, and the window draws the current one. The window holds no item state; its
 * keys change the panel's index, and the panel calls back showCurrent to redraw. Going off screen
 * hides the window, which stays for the next time, and tells the controller.
 */
#include "platform/ui/preview/PreviewPanel.h"

#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/controls/PreviewPanelControl.h"
#include "platform/ui/preview/PreviewPane.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace kx::ui {

using kx::ns::Handle;
using Args = const QVariantList&;

// The panel's window: the pane of the current item and, with several items,
// where it stands among them.
class PreviewWindow : public QWidget {
public:
    explicit PreviewWindow(PreviewPanel& panel) : QWidget(nullptr, Qt::Tool), m_panel(panel)
    {
        setObjectName(QStringLiteral("QLPreviewPanel"));
        // Closing must only hide the window, since orderFront shows the same one again later.
        setAttribute(Qt::WA_DeleteOnClose, false);
        resize(640, 520);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_pane = new PreviewPane(this);
        m_pane->setObjectName(QStringLiteral("previewPane"));
        column->addWidget(m_pane, 1);
        m_position = new QLabel(this);
        m_position->setObjectName(QStringLiteral("previewPosition"));
        m_position->setAlignment(Qt::AlignCenter);
        m_position->setContentsMargins(0, 4, 0, 6);
        column->addWidget(m_position);
    }

    PreviewPane* pane() const { return m_pane; }

    void showCurrent()
    {
        const QString path = m_panel.currentPath();
        m_pane->show(path);
        setWindowTitle(path.isEmpty() ? QString() : QFileInfo(path).fileName());
        const int count = m_panel.itemCount();
        // The position line appears from two items on. With no items the index is -1, so the text
        // would read "0 of 0", but it is hidden then.
        m_position->setVisible(count > 1);
        m_position->setText(QStringLiteral("%1 of %2").arg(m_panel.currentPreviewItemIndex() + 1).arg(count));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            // Stepping past either end is harmless because the setter clamps: from the first item,
            // index 0 - 1 becomes 0 again.
            m_panel.setCurrentPreviewItemIndex(m_panel.currentPreviewItemIndex() - 1);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            m_panel.setCurrentPreviewItemIndex(m_panel.currentPreviewItemIndex() + 1);
            return;
        case Qt::Key_Escape:
        case Qt::Key_Space:
            m_panel.orderOut();
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }
    void closeEvent(QCloseEvent* event) override
    {
        // Closed by its title bar: off screen, as orderOut: does.
        QWidget::closeEvent(event);
        // Goes through orderOut so that the controller is told here too; the check skips this when
        // the panel already counts as off screen.
        if (m_panel.isVisible())
            m_panel.orderOut();
    }

private:
    PreviewPanel& m_panel;
    PreviewPane* m_pane = nullptr;
    QLabel* m_position = nullptr;
};

namespace {

PreviewPanel::IconProvider& iconProvider()
{
    static PreviewPanel::IconProvider provider;
    return provider;
}

// Returns the slot by reference, so shared() can fill it while sharedExists() can look without
// making a panel.
PreviewPanel*& sharedSlot()
{
    static PreviewPanel* panel = nullptr;
    return panel;
}

// Wraps a body as a method implementation. The receiver is looked up at the time of the call, and
// a receiver that is no PreviewPanel gives an empty value without running the body.
template <typename Body>
kx::ns::Implementation onPanel(Body body)
{
    return [body](Handle, const QByteArray&, Args arguments) -> QVariant {
        auto* panel = dynamic_cast<PreviewPanel*>(kx::ns::currentReceiverObject());
        return panel ? body(*panel, arguments) : QVariant();
    };
}

void installPreviewMethods(const kx::ns::Class* cls)
{
    cls->metaclass()->addMethod("sharedPreviewPanel", [](Handle, const QByteArray&, Args) -> QVariant {
        return kx::ns::handleValue(PreviewPanel::shared()->handle());
    }, "@@:");
    cls->metaclass()->addMethod("sharedPreviewPanelExists", [](Handle, const QByteArray&, Args) -> QVariant {
        return PreviewPanel::sharedExists();
    }, "c@:");
    cls->addMethod("dataSource", onPanel([](PreviewPanel& p, Args) { return kx::ns::handleValue(p.dataSource()); }), "@@:");
    cls->addMethod("setDataSource:", onPanel([](PreviewPanel& p, Args a) {
        p.setDataSource(kx::ns::handleFromValue(a.value(0)));
        return QVariant();
    }), "v@:@");
    cls->addMethod("reloadData", onPanel([](PreviewPanel& p, Args) {
        p.reloadData();
        return QVariant();
    }), "v@:");
    // Setting the index it already has redraws the pane, because the setter doesn't compare old
    // and new. The paths stay as fetched; only reloadData asks the data source again.
    cls->addMethod("refreshCurrentPreviewItem", onPanel([](PreviewPanel& p, Args) {
        p.setCurrentPreviewItemIndex(p.currentPreviewItemIndex());
        return QVariant();
    }), "v@:");
    cls->addMethod("isVisible", onPanel([](PreviewPanel& p, Args) { return QVariant(p.isVisible()); }), "c@:");
    for (const char* selector : {"orderFront:", "makeKeyAndOrderFront:"}) {
        cls->addMethod(selector, onPanel([](PreviewPanel& p, Args) {
            p.orderFront();
            return QVariant();
        }), "v@:@");
    }
    for (const char* selector : {"orderOut:", "close"}) {
        cls->addMethod(selector, onPanel([](PreviewPanel& p, Args) {
            p.orderOut();
            return QVariant();
        }), "v@:@");
    }
    cls->addMethod("currentPreviewItemIndex", onPanel([](PreviewPanel& p, Args) {
        return QVariant(qlonglong(p.currentPreviewItemIndex()));
    }), "q@:");
    cls->addMethod("setCurrentPreviewItemIndex:", onPanel([](PreviewPanel& p, Args a) {
        p.setCurrentPreviewItemIndex(a.value(0).toInt());
        return QVariant();
    }), "v@:q");
    // Answers with a file URL built from the stored path, not with the object the data source
    // gave, which is not kept.
    cls->addMethod("currentPreviewItem", onPanel([](PreviewPanel& p, Args) -> QVariant {
        const QString path = p.currentPath();
        return path.isEmpty() ? QVariant() : kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(kx::ns::Url::fileURLWithPath(path)));
    }), "@@:");
}

// The file an item stands for: a file URL, or an object that answers previewItemURL.
QString pathOfItem(const QVariant& item)
{
    kx::ns::Object* object = kx::ns::objectFromValue(item);
    auto* url = kx::ns::objectCast<kx::ns::Url>(object);
    // A URL is used directly; previewItemURL is sent only to other objects that respond to it.
    // Whatever is not a file URL in the end gives an empty path.
    if (!url && object && kx::ns::respondsToSelector(object, "previewItemURL")) {
        const QVariant answer = kx::ns::sendMessage(object, "previewItemURL");
        url = kx::ns::objectCast<kx::ns::Url>(kx::ns::objectFromValue(answer));
        return url && url->isFileURL() ? url->path() : QString();
    }
    return url && url->isFileURL() ? url->path() : QString();
}

} // namespace

const kx::ns::Class* PreviewPanel::nativeClass()
{
    // The static runs its initialiser once, so the class is registered a single time and has its
    // methods before any caller gets it.
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* made = kx::ns::Class::registerClass(QStringLiteral("QLPreviewPanel"), kx::ns::Class::NSObject());
        installPreviewMethods(made);
        return made;
    }();
    return cls;
}

PreviewPanel::PreviewPanel() : NativeObject(nativeClass()) {}

PreviewPanel::~PreviewPanel()
{
    // The window has no parent widget to delete it, so the panel does. If it was never made, the
    // pointer is null and the delete does nothing.
    delete m_window.data();
}

PreviewPanel* PreviewPanel::shared()
{
    PreviewPanel*& panel = sharedSlot();
    if (!panel)
        panel = new PreviewPanel();   // holds its one reference for the run
    return panel;
}

bool PreviewPanel::sharedExists()
{
    return sharedSlot() != nullptr;
}

void PreviewPanel::setIconProvider(IconProvider provider)
{
    iconProvider() = std::move(provider);
}

QImage PreviewPanel::iconFor(const QString& path)
{
    // A provider that is unset or returns a null image falls through to the generic document
    // picture.
    if (iconProvider()) {
        const QImage icon = iconProvider()(path);
        if (!icon.isNull())
            return icon;
    }
    return ImageCatalogue::classicIcon(QStringLiteral("unfs")).image(QSizeF(128, 128), 2.0);
}

Handle PreviewPanel::dataSource() const
{
    // The handle is stored without a reference. One whose object has gone has no class any more
    // and reads as 0, so use this getter rather than m_dataSource.
    return kx::ns::NativeHandles::classOf(m_dataSource) ? m_dataSource : 0;
}

void PreviewPanel::setDataSource(Handle source)
{
    m_dataSource = source;
}

void PreviewPanel::fetchItems()
{
    // Cleared before the source is checked, so a source that has gone leaves an empty list instead
    // of old items.
    m_paths.clear();
    const Handle source = dataSource();
    if (!source)
        return;
    const QVariant self = kx::ns::handleValue(handle());
    const qint64 count = kx::ns::sendMessage(source, "numberOfPreviewItemsInPreviewPanel:", {self}).toLongLong();
    for (qint64 i = 0; i < count; ++i) {
        const QVariant item = kx::ns::sendMessage(source, "previewPanel:previewItemAtIndex:", {self, qlonglong(i)});
        // An item without a usable file still adds an empty path, which keeps positions here equal
        // to the data source's indexes.
        m_paths << pathOfItem(item);
    }
}

void PreviewPanel::reloadData()
{
    fetchItems();
    // Keeps the place where it can: index 4 with 3 items left becomes 2. The inner max keeps the
    // upper bound at 0 for an empty list, as std::clamp needs bounds in order.
    m_index = std::clamp(m_index, 0, std::max(0, int(m_paths.size()) - 1));
    if (m_window)
        m_window->showCurrent();
}

QString PreviewPanel::currentPath() const
{
    return m_paths.isEmpty() ? QString() : m_paths.value(m_index);
}

void PreviewPanel::setCurrentPreviewItemIndex(int index)
{
    if (m_paths.isEmpty())
        return;
    m_index = std::clamp(index, 0, int(m_paths.size()) - 1);
    if (m_window)
        m_window->showCurrent();
}

QWidget* PreviewPanel::window() const
{
    return m_window.data();
}

void PreviewPanel::show()
{
    if (!m_window)
        m_window = new PreviewWindow(*this);
    // Filled before it is shown, so the window doesn't appear with the previous item.
    m_window->showCurrent();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PreviewPanel::orderFront()
{
    // Already on screen: the items, index and controller stay as they are.
    if (m_visible) {
        m_window->raise();
        return;
    }
    // The controller is asked from where the focus is before the panel takes it.
    m_controller = PreviewPanelControl::begin(handle());
    // Set before the fetch, so a data source that asks isVisible while answering gets true. The
    // fetch comes after the controller search, so it uses a data source set during that search.
    m_visible = true;
    m_index = 0;
    fetchItems();
    show();
}

void PreviewPanel::orderOut()
{
    if (!m_visible)
        return;
    // The state is cleared before anything is called, so a nested orderOut returns at once, and
    // the controller is told when controller() already reads 0.
    m_visible = false;
    if (m_window)
        m_window->hide();
    const Handle controller = m_controller;
    m_controller = 0;
    PreviewPanelControl::end(controller, handle());
}

} // namespace kx::ui
