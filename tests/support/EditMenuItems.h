// What a window's Edit menu shows, for the tests that a side tool's menu
// carries none of the commands only the document window answers.
#pragma once

#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <QStringList>

namespace kxtest {

// The document window's own Edit commands.
inline const QStringList kDocumentWindowEditCommands = {
    QStringLiteral("Information Property List..."), QStringLiteral("Entitlements..."),
    QStringLiteral("Inherited Entitlements..."), QStringLiteral("Debugging Entitlements..."),
    QStringLiteral("Advanced Options..."),
};

// The captions (without their shortcuts) of the items the Edit menu of `bar`
// shows once its enabling is brought up to date; none when it has no Edit
// menu.
inline QStringList shownEditMenuItems(kx::ui::MenuBar& bar)
{
    bar.updateEnabling();
    QStringList shown;
    kx::ui::MenuItem* item = bar.findByName(QStringLiteral("EditMenu"));
    QMenu* edit = item ? item->menu() : nullptr;
    if (!edit)
        return shown;
    for (const QAction* action : edit->actions())
        if (action->isVisible() && !action->isSeparator())
            shown << action->text().section(u'\t', 0, 0);
    return shown;
}

} // namespace kxtest
