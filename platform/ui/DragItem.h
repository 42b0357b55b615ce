// What a drag brings to a control or window: the dragged data (QMimeData),
// the files in it one by one, and where it is. A small first form; richer drag
// items (pictures, raw types, actions) grow on it.
#pragma once

#include <QMimeData>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace kx::ui {

class DragItem {
public:
    // Drag actions as the framework numbers them.
    enum Action { ActionDefault = 0, ActionCopy = 1, ActionMove = 2, ActionLink = 3 };

    DragItem(const QMimeData* data, QPoint position) : m_data(data), m_position(position) {}

    const QMimeData* mimeData() const { return m_data; }
    // Local files carried by the drag, in order.
    QStringList filePaths() const;
    bool folderItemAvailable() const { return !filePaths().isEmpty(); }
    bool textAvailable() const { return m_data && m_data->hasText(); }
    QString text() const { return m_data ? m_data->text() : QString(); }
    bool rawDataAvailable(const QString& mimeType) const { return m_data && m_data->hasFormat(mimeType); }
    QByteArray rawData(const QString& mimeType) const { return m_data ? m_data->data(mimeType) : QByteArray(); }

    // In the receiving control's coordinates.
    int dropLeft() const { return m_position.x(); }
    int dropTop() const { return m_position.y(); }

private:
    const QMimeData* m_data;
    QPoint m_position;
};

// Whether a file is of one of the type names a control or window accepts
// ("????", type identifiers, registered names; see TypeNames).
bool fileMatchesTypes(const QString& path, const QStringList& typeNames);

} // namespace kx::ui
