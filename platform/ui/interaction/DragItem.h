// The framework's drag item: what a drag carries, item by item. A drop hands
// one to its target, built from Qt's MIME data; code that starts a drag fills
// one and hands it to the interaction service, which runs the drag.
//
// A drag holds one or more items, as the platform's drag pasteboard does: one
// per dragged file (or URL), in the order they were dragged; the text, the
// picture and raw data of other types travel with the first item. The item
// being read is the current one; NextItem moves to the next. Qt carries a drag
// as one bag of formats, so when code puts text (or a picture, or data of one
// type) on several items, the first item that has it wins.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/ui/kernel/TypedData.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QMimeData;

namespace kx::ui {

class DragItem : public TypedData<DragItem> {
public:
    // Drag actions as the framework numbers them.
    enum Action {
        ActionDefault = 0,   // the platform's generic operation: the target decides
        ActionCopy = 1,
        ActionMove = 2,
        ActionLink = 3,
    };

    // An empty drag with one empty item.
    DragItem();
    // What a drop (or a drag passing over) carries at that position, in the
    // receiving control's coordinates; the data is copied, so the item outlives
    // the drop. No data: an empty drag (a drag that left).
    DragItem(const QMimeData* data, QPoint position);
    // A drag started by code from a control, covering the rectangle (in the
    // control's coordinates), with an optional picture to show while dragging.
    DragItem(QWidget* source, const QRect& rect, const QImage& picture = {});
    DragItem(const DragItem& other);
    DragItem& operator=(const DragItem& other);
    DragItem(DragItem&&) noexcept;
    DragItem& operator=(DragItem&&) noexcept;
    ~DragItem();

    static DragItem fromMimeData(const QMimeData& data, Qt::DropAction action = Qt::CopyAction);
    // Qt's MIME data for the whole drag (every item's URL, the rest from the
    // first item that has it).
    std::unique_ptr<QMimeData> toMimeData() const;

    // --- the items
    int itemCount() const { return int(m_items.size()); }
    int currentIndex() const { return m_current; }
    // Moves to the next item; false, staying on the last, when there is none.
    bool NextItem();
    // One item's data, whichever item is current.
    const QMimeData& itemData(int index) const { return *m_items.at(index).data; }
    // The file an item's data carries; none when it carries no file.
    static kx::FileItem fileOf(const QMimeData& item);
    // Adds an empty item covering the rectangle and makes it the current one.
    void AddItem(const QRect& rect);

    // --- the current item
    // The item's file; none when the item is no file (text, a web address).
    kx::FileItem FolderItem() const;
    void setFolderItem(const kx::FileItem& file);
    bool folderItemAvailable() const { return !FolderItem().isNull(); }

    // Its text, picture and raw data by type, and every type it carries:
    // TypedData.

    // The rectangle the current item covers (drags started by code).
    QRect itemRect() const;

    // --- the drag as a whole
    Action action() const { return m_action; }
    void setAction(Action action) { m_action = action; }
    static Action actionFromQt(Qt::DropAction action);
    static Qt::DropAction actionToQt(Action action);

    // The data of a drop as it came (nil for drags made by code), and the
    // local files of all items, in order.
    const QMimeData* mimeData() const { return m_received.get(); }
    QStringList filePaths() const;
    // Where the drop is, in the receiving control's coordinates.
    int dropLeft() const { return m_position.x(); }
    int dropTop() const { return m_position.y(); }

    // The control the drag started from (nil for drops from elsewhere), the
    // picture shown while dragging, and where the pointer holds it.
    QWidget* source() const { return m_source; }
    QImage dragPicture() const { return m_dragPicture; }
    void setDragPicture(const QImage& picture) { m_dragPicture = picture; }
    QPoint hotSpot() const { return m_hotSpot; }
    void setHotSpot(const QPoint& point) { m_hotSpot = point; }

    // Runs the drag through the runner the interaction service registers and
    // answers the action the target took (ActionDefault when nothing took it, or
    // when no runner is registered).
    using Runner = std::function<Action(DragItem& drag)>;
    static void setRunner(Runner runner);
    Action Drag();

private:
    struct Item {
        std::shared_ptr<QMimeData> data;
        QRect rect;
    };
    static Item emptyItem(const QRect& rect);
    const QMimeData& current() const;
    QMimeData& currentForWriting();
    friend class TypedData<DragItem>;
    const QMimeData* contents() const { return &current(); }
    QMimeData& written() { return currentForWriting(); }

    QList<Item> m_items;
    int m_current = 0;
    Action m_action = ActionDefault;
    std::shared_ptr<const QMimeData> m_received;
    QPoint m_position;
    QPointer<QWidget> m_source;
    QImage m_dragPicture;
    QPoint m_hotSpot;
};

// Whether a file is of one of the type names a control or window accepts
// (DropTypes.h says how a file matches).
bool fileMatchesTypes(const QString& path, const QStringList& typeNames);

} // namespace kx::ui
