// What a window's menus show, for the tests that a side tool's menus carry
// none of the commands only the document window answers.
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

// The document window's own File command.
inline const QString kDocumentWindowFileCommand = QStringLiteral("Wrap Application");

// The captions (without their shortcuts) of the items the menu `menuName`
// of `bar` shows once its enabling is brought up to date; none when it has
// no such menu.
inline QStringList shownMenuItems(kx::ui::MenuBar& bar, const QString& menuName)
{
    bar.updateEnabling();
    QStringList shown;
    kx::ui::MenuItem* item = bar.findByName(menuName);
    QMenu* menu = item ? item->menu() : nullptr;
    if (!menu)
        return shown;
    for (const QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
            shown << action->text().section(u'\t', 0, 0);
    return shown;
}

inline QStringList shownEditMenuItems(kx::ui::MenuBar& bar)
{
    return shownMenuItems(bar, QStringLiteral("EditMenu"));
}

} // namespace kxtest
