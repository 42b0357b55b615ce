// The program's one menu bar: names, captions, key equivalents, kinds and the
// two flags of every item, built from one table. Behaviour comes from the
// handlers that match items by name (the application, windows, focused
// controls, and what start-up attaches).
#pragma once

#include "platform/ui/menus/MenuBar.h"

#include <QList>
#include <QString>

#include <memory>

class MainMenuBar : public kx::ui::MenuBar {
public:
    struct Row {
        QString name;
        QString caption;      // "-": a separator
        QString key;          // "Cmd+…"; empty: none
        bool autoEnable = true;
        bool visible = true;
        Kind kind = Kind::Plain;
        bool onlyWhereHandled = false; // shown only while a window answers it
    };
    struct Menu {
        QString name;
        QString caption;
        QList<Row> rows;
    };

    // The one bar, built on first use.
    static std::shared_ptr<MainMenuBar> instance();
    // Forgets the bar (tests; the program keeps it for the whole run).
    static void resetForTesting();

    // The tree, menu by menu, in build order.
    static QList<Menu> table();

    MainMenuBar();

    // One per top-level menu, in this order.
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();
    void Untitled4();

private:
    void build(const Menu& menu);
};
