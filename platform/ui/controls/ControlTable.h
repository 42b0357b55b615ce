// A window's (or a view's) controls as one table: a row per control in
// creation order, and the one builder that makes, sets, places and hooks up
// each row. A window file is then its table and its named handlers; each
// control is named once, in its row, and found again by that name (and
// index, in a control set).
//
// A row: its id (creation number, name, member index), its parent (a control
// of the table or the owner's, its member index, and the page of a page
// panel it sits on), its frame and anchors, its state at creation, its kind
// (what makes it), the settings applied before it is placed, and what the
// owner attaches once it is placed (its event handlers, and any setting that
// needs the placed control or the owner).
#pragma once

#include "platform/core/RuntimeException.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/PagePanel.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kx::ui::table {

template <class Owner>
struct Row {
    using Handlers = std::function<void(Owner&, Control&)>;

    // ---- id ----
    int number = 0;          // the creation order, where the owner keeps it; else 0
    const char* name = nullptr;
    int index = -1;          // member index of a control set, else -1
    // ---- parent ----
    const char* parent = nullptr; // nullptr: the owner itself
    int parentIndex = -1;         // member index of the parent, else -1
    int page = -1;                // the page of the parent page panel it sits on, else -1
    // ---- frame and anchors ----
    bool hasFrame = true; // false for controls with no place on screen
    int left = 0, top = 0, width = 0, height = 0;
    bool lockLeft = true, lockTop = true, lockRight = false, lockBottom = false;
    // ---- state ----
    bool visible = true;
    bool enabled = true;
    // ---- kind, settings, handlers ----
    std::function<std::unique_ptr<Control>()> make{};
    std::function<void(Control&)> settings{};
    Handlers handlers{};
};

template <class Owner>
using Rows = std::vector<Row<Owner>>;

// Makes a control of the row's class.
template <class T>
std::function<std::unique_ptr<Control>()> make()
{
    return [] { return std::make_unique<T>(); };
}

// The control a row made, as the class the row named.
template <class T>
T& as(Control& control)
{
    return static_cast<T&>(control);
}

// A setting of the row's class, applied to the control the row made.
template <class T>
std::function<void(Control&)> set(std::function<void(T&)> apply)
{
    return [apply](Control& control) { apply(static_cast<T&>(control)); };
}

// What the owner attaches to the placed control of the row's class.
template <class Owner, class T>
std::function<void(Owner&, Control&)> on(std::function<void(Owner&, T&)> attach)
{
    return [attach](Owner& owner, Control& control) { attach(owner, static_cast<T&>(control)); };
}

// The control of that name (and index, in a control set) in its window or
// view. The table makes every control it names, so a missing one is a fault
// of the program, raised as such with the owner's class.
template <class Owner>
Control& named(const Owner& owner, const char* ownerClass, const QString& name, int index = -1)
{
    if (Control* found = owner.findControl(name, index))
        return *found;
    throw NilObjectException(QString::fromLatin1(ownerClass) + QStringLiteral(" has no control ") + name);
}

// Builds a table's rows into their owner (a window or a control that holds
// others), one at a time in the table's order.
template <class Owner>
class Builder {
public:
    Builder(Owner& owner, const char* ownerClass) : m_owner(owner), m_ownerClass(ownerClass) {}

    // The parents whose children's frames the table gives in the parent's
    // own coordinates (a canvas that scrolls, a group laid out on its own);
    // by default every frame is in the owner's coordinates.
    Builder& framesInParent(std::function<bool(const Row<Owner>&)> which)
    {
        m_framesInParent = std::move(which);
        return *this;
    }
    // Runs once a row's control is placed, before its handlers: where the
    // owner keeps its controls by number.
    Builder& whenPlaced(std::function<void(const Row<Owner>&, Control&)> placed)
    {
        m_placed = std::move(placed);
        return *this;
    }

    void buildAll(const Rows<Owner>& rows)
    {
        for (const Row<Owner>& row : rows)
            build(row);
    }

    Control& build(const Row<Owner>& row) { return build(row, row.make()); }

    // The row with a control the owner made itself.
    Control& build(const Row<Owner>& row, std::unique_ptr<Control> made)
    {
        made->setName(QString::fromLatin1(row.name));
        if (row.index >= 0)
            made->setIndex(row.index);
        if (row.hasFrame) {
            made->setFrame(row.left, row.top, row.width, row.height);
            made->setLocks(row.lockLeft, row.lockTop, row.lockRight, row.lockBottom);
        }
        made->setVisible(row.visible);
        made->setEnabled(row.enabled);
        if (row.settings)
            row.settings(*made);
        Control* placed = nullptr;
        if (!row.parent) {
            placed = m_owner.addControl(std::move(made));
        } else {
            Control& parent = parentOf(row);
            if (row.page >= 0)
                placed = static_cast<PagePanel&>(parent).addControlToPage(std::move(made), row.page);
            else
                placed = parent.addControl(std::move(made), m_framesInParent && m_framesInParent(row));
        }
        m_built.push_back(placed);
        if (m_placed)
            m_placed(row, *placed);
        if (row.handlers)
            row.handlers(m_owner, *placed);
        return *placed;
    }

private:
    // The table's own controls first: a container's children may share a
    // name with a control of the table (a header's "PagePanel1").
    Control& parentOf(const Row<Owner>& row) const
    {
        const QString parentName = QString::fromLatin1(row.parent);
        for (Control* control : m_built)
            if (control->name().compare(parentName, Qt::CaseInsensitive) == 0
                && (row.parentIndex < 0 || control->index() == row.parentIndex))
                return *control;
        return named(m_owner, m_ownerClass, parentName, row.parentIndex);
    }

    Owner& m_owner;
    const char* m_ownerClass;
    std::function<bool(const Row<Owner>&)> m_framesInParent;
    std::function<void(const Row<Owner>&, Control&)> m_placed;
    std::vector<Control*> m_built;
};

} // namespace kx::ui::table
