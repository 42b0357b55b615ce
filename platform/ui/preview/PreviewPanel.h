// The shared preview panel ("QLPreviewPanel"): one floating window for the
// whole program, made at the first sharedPreviewPanel, that shows the items
// its data source gives (file URLs), one at a time; the arrow keys step
// through them and Escape or Space closes it.
//
// Its data source is any native object that answers
// numberOfPreviewItemsInPreviewPanel: and previewPanel:previewItemAtIndex:;
// the panel holds it weakly, as the platform does, so a data source that has
// gone reads as none. When the panel comes on screen it looks for a
// controller among the focused responders (PreviewPanelControl) and tells it
// when it goes off screen again.
//
// Messages: sharedPreviewPanel and sharedPreviewPanelExists (class);
// dataSource, setDataSource:, reloadData, isVisible, orderFront:, orderOut:,
// makeKeyAndOrderFront:, close, currentPreviewItemIndex,
// setCurrentPreviewItemIndex:, currentPreviewItem, refreshCurrentPreviewItem.
//
// What an item shows is decided by its content (PreviewPane); an item that
// no pane reads gets the generic pane.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace kx::ui {

class PreviewWindow;

class PreviewPanel : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* nativeClass();
    // The one panel, made at the first call and kept for the run.
    static PreviewPanel* shared();
    static bool sharedExists();

    // The picture of a file for the generic pane (the program's workspace
    // icons); without one, a generic document picture.
    using IconProvider = std::function<QImage(const QString& path)>;
    static void setIconProvider(IconProvider provider);
    static QImage iconFor(const QString& path);

    // 0 when there is none, or it has gone.
    kx::ns::Handle dataSource() const;
    void setDataSource(kx::ns::Handle source);
    // Asks the data source for its items again and shows the current one.
    void reloadData();
    bool isVisible() const { return m_visible; }
    void orderFront();
    void orderOut();

    int itemCount() const { return m_paths.size(); }
    // -1 while there are no items.
    int currentPreviewItemIndex() const { return m_paths.isEmpty() ? -1 : m_index; }
    void setCurrentPreviewItemIndex(int index);
    // The path of the item shown, empty for none.
    QString currentPath() const;

    // The window; nullptr until the panel first comes on screen.
    QWidget* window() const;
    // The controller found when the panel came on screen, 0 for none.
    kx::ns::Handle controller() const { return m_controller; }

private:
    PreviewPanel();
    ~PreviewPanel() override;
    void fetchItems();
    void show();

    kx::ns::Handle m_dataSource = 0;
    QStringList m_paths;
    int m_index = 0;
    bool m_visible = false;
    kx::ns::Handle m_controller = 0;
    QPointer<PreviewWindow> m_window;

    friend class PreviewWindow;
};

} // namespace kx::ui
