/*
 * Models a drag as a list of items, each with its own data and rectangle, and converts it to and
 * from Qt's single QMimeData. Reads and writes of one item go through the current index, which
 * NextItem and AddItem move forward. Incoming data is split so that each URL gets an item, and
 * outgoing data is merged back into one set. Starting a drag is left to an installed runner
 * function.
 */
#include "platform/ui/interaction/DragItem.h"

#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace kx::ui {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kQtImage = QStringLiteral("application/x-qt-image");

// A copy of every format but the URLs, which each item carries on its own.
void copyFormats(const QMimeData& from, QMimeData& to)
{
    for (const QString& format : from.formats()) {
        if (format == kUriList || format == kQtImage)
            continue;
        to.setData(format, from.data(format));
    }
    // The image goes over as an image value, which is why its Qt-internal format is skipped in the
    // loop above.
    if (from.hasImage())
        to.setImageData(from.imageData());
}

std::shared_ptr<QMimeData> copyOf(const QMimeData& data)
{
    auto copy = std::make_shared<QMimeData>();
    copyFormats(data, *copy);
    if (data.hasUrls())
        copy->setUrls(data.urls());
    return copy;
}

DragItem::Runner& runner()
{
    // One runner serves the whole process; it is built on first use and handed out by reference so
    // that setRunner can replace it.
    static DragItem::Runner installed;
    return installed;
}

} // namespace

DragItem::Item DragItem::emptyItem(const QRect& rect)
{
    return Item{std::make_shared<QMimeData>(), rect};
}

DragItem::DragItem() : m_items{emptyItem({})} {}

DragItem::DragItem(QWidget* source, const QRect& rect, const QImage& picture)
    : m_items{emptyItem(rect)}, m_source(source), m_dragPicture(picture)
{
}

DragItem::DragItem(const QMimeData* data, QPoint position) : DragItem()
{
    // Null data leaves the single empty item from the default constructor, so there is still a
    // current item to read.
    if (data)
        *this = fromMimeData(*data, Qt::CopyAction);
    m_action = ActionDefault;   // the receiving event gives the action
    m_position = position;
}

DragItem::DragItem(const DragItem& other)
    : m_current(other.m_current),
      m_action(other.m_action),
      m_received(other.m_received),
      m_position(other.m_position),
      m_source(other.m_source),
      m_dragPicture(other.m_dragPicture),
      m_hotSpot(other.m_hotSpot)
{
    // Items are copied, so writing to one drag never changes another.
    for (const Item& item : other.m_items)
        m_items.append(Item{copyOf(*item.data), item.rect});
}

DragItem& DragItem::operator=(const DragItem& other)
{
    if (this != &other) {
        // The copy constructor does the deep copy; moving the result in then drops this drag's old
        // items.
        DragItem copy(other);
        *this = std::move(copy);
    }
    return *this;
}

DragItem::DragItem(DragItem&&) noexcept = default;
DragItem& DragItem::operator=(DragItem&&) noexcept = default;
DragItem::~DragItem() = default;

DragItem DragItem::fromMimeData(const QMimeData& data, Qt::DropAction action)
{
    DragItem drag;
    // Removes the empty item the default constructor adds, or it would stand before the received
    // ones.
    drag.m_items.clear();
    const QList<QUrl> urls = data.hasUrls() ? data.urls() : QList<QUrl>();
    // The first item takes everything that is not a URL.
    auto first = std::make_shared<QMimeData>();
    copyFormats(data, *first);
    if (!urls.isEmpty())
        first->setUrls({urls.first()});
    drag.m_items.append(Item{first, {}});
    // Three URLs with a text give three items: the first has the text and URL one, the others a
    // single URL each.
    for (qsizetype i = 1; i < urls.size(); ++i) {
        auto item = std::make_shared<QMimeData>();
        item->setUrls({urls.at(i)});
        drag.m_items.append(Item{item, {}});
    }
    drag.m_action = actionFromQt(action);
    drag.m_received = copyOf(data);
    return drag;
}

std::unique_ptr<QMimeData> DragItem::toMimeData() const
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const Item& item : m_items) {
        if (item.data->hasUrls())
            urls.append(item.data->urls());
        for (const QString& format : item.data->formats()) {
            // The first item to offer a format wins: with texts "a" and "b" on two items, "a" goes
            // out. URLs are gathered from all items instead, in item order.
            if (format != kUriList && format != kQtImage && !data->hasFormat(format))
                data->setData(format, item.data->data(format));
        }
        if (item.data->hasImage() && !data->hasImage())
            data->setImageData(item.data->imageData());
    }
    // Set once after the loop, because setUrls replaces the list rather than adding to it.
    if (!urls.isEmpty())
        data->setUrls(urls);
    return data;
}

bool DragItem::NextItem()
{
    // At the last item the index stays put, so the current item remains readable after false is
    // returned.
    if (m_current + 1 >= m_items.size())
        return false;
    ++m_current;
    return true;
}

void DragItem::AddItem(const QRect& rect)
{
    m_items.append(emptyItem(rect));
    // The new item becomes current, so the writes that follow go to it and not to the earlier
    // ones.
    m_current = int(m_items.size()) - 1;
}

const QMimeData& DragItem::current() const
{
    return *m_items.at(m_current).data;
}

QMimeData& DragItem::currentForWriting()
{
    return *m_items[m_current].data;
}

kx::FileItem DragItem::FolderItem() const
{
    return fileOf(current());
}

kx::FileItem DragItem::fileOf(const QMimeData& data)
{
    if (!data.hasUrls())
        return {};
    // Web addresses are passed over: a list of an https URL and then a file URL answers the file.
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            return kx::FileItem(url.toLocalFile());
    }
    return {};
}

void DragItem::setFolderItem(const kx::FileItem& file)
{
    if (file.isNull())
        currentForWriting().setUrls({});
    else
        currentForWriting().setUrls({QUrl::fromLocalFile(file.nativePath())});
}

QRect DragItem::itemRect() const
{
    return m_items.at(m_current).rect;
}

DragItem::Action DragItem::actionFromQt(Qt::DropAction action)
{
    // The mask removes Qt's extra flag bits: TargetMoveAction, 0x8002, becomes 0x2 and so counts
    // as a move.
    switch (action & Qt::ActionMask) {
    case Qt::CopyAction: return ActionCopy;
    case Qt::MoveAction: return ActionMove;
    case Qt::LinkAction: return ActionLink;
    default: return ActionDefault;
    }
}

Qt::DropAction DragItem::actionToQt(Action action)
{
    switch (action) {
    case ActionCopy: return Qt::CopyAction;
    case ActionMove: return Qt::MoveAction;
    case ActionLink: return Qt::LinkAction;
    case ActionDefault: break;
    }
    return Qt::IgnoreAction;
}

QStringList DragItem::filePaths() const
{
    QStringList paths;
    for (const Item& item : m_items) {
        const kx::FileItem file = fileOf(*item.data);
        // Items without a local file are skipped, so an index in this list need not match the
        // item's index.
        if (!file.isNull())
            paths.append(file.nativePath());
    }
    return paths;
}

void DragItem::setRunner(Runner run)
{
    // Replaces the earlier runner for every drag; an empty function makes Drag answer
    // ActionDefault without dragging.
    runner() = std::move(run);
}

DragItem::Action DragItem::Drag()
{
    return runner() ? runner()(*this) : ActionDefault;
}

} // namespace kx::ui
