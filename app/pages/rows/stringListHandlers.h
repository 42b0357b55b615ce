// The handlers a settings page gives each of its string-array lists (the
// group pages' accessGroupList, the online services page's two container
// lists): the same six on every page, differing only in the key and the
// display name that Open sets. One object per list, made with the page.
//
// A drag of rows starts from the list itself and names it in
// Tarnkit::dragHelper until the drag has ended, so a drop of the list's own
// rows back on it adds nothing; rows dropped on another list are added there.
#pragma once

#include <QString>
#include <QStringList>

class controlsHolder;
class NSArrayStringListForAqua;

namespace kx::ui {
class DragItem;
}

class stringListHandlers {
public:
    // Attaches the six handlers to the list's events.
    stringListHandlers(controlsHolder& page, NSArrayStringListForAqua& list, const QString& key,
                       const QString& displayName);

    // Column 0 editable, the key and display name, text drops accepted.
    void Open();
    // Marks the page's document changed.
    void updated();
    // False: the drag is accepted.
    bool DragEnter(kx::ui::DragItem& drag, int action);
    void DragExit(kx::ui::DragItem& drag, int action);
    // Starts the drag of the selected rows' texts itself; false.
    bool DragRow(kx::ui::DragItem& drag, int row);
    void DropObject(kx::ui::DragItem& drag, int action);

    // Every line end (CR, LF, CR LF) as the list's own, then split there.
    static QStringList dropPieces(const QString& text);

private:
    controlsHolder& m_page;
    NSArrayStringListForAqua& m_list;
    QString m_key;
    QString m_displayName;
};
