// A settings page's control table: its bound rows in fill order. The table
// fills every row from a document (each row set while the page is updating,
// then its shown hook, whether or not setting the control raised a change
// event: controls raise one for code only when the value really changes),
// writes a row when the user changes its control, and runs a row's change
// handler by the name the page gave it.
//
// A write: the shown hook (always), the holder's updating guard, the rule,
// the dictionary operation, one mark of the document as changed, then the
// after-write hook. The hooked sections mark the document themselves as a
// key changes; only a write that no hooked section marked (the destination
// dictionary, most accessors) is marked by the table, so each write marks
// the document once. A write the rule skips marks nothing.
//
// A write goes to the document the table was last filled from, as long as
// it lives; before the first fill (or after a fill with none) it goes to the
// holder's document.
#pragma once

#include "app/pages/base/pageBinding.h"

#include "platform/core/Variant.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class kestrixDocument;

namespace kx {
class RuntimeException;
}

namespace kx::ui {
class CheckBox;
class Control;
class PopupMenu;
}

class controlTable {
public:
    // What the table needs of a control: its state as a value (a text, a
    // Boolean, or a chosen row index with -1 for none), setting it, and its
    // change event.
    struct Face {
        enum class Kind { Text, Check, Choice };
        Kind kind = Kind::Text;
        kx::ui::Control* control = nullptr;
        std::function<kx::Variant()> get;
        std::function<void(const kx::Variant&)> set;
        // Choice controls: how many rows, and a popup for row tags.
        std::function<int()> rowCount;
        kx::ui::PopupMenu* popup = nullptr;
        // Attaches the table's handler to the control's change event(s).
        std::function<void(std::function<void()>)> onChange;
    };

    // What the table needs of the one who holds it (a settings page, the
    // window's sidebar).
    struct Host {
        // True while the holder sets its controls itself: changes write nothing.
        std::function<bool()> updating;
        // The document to write to when the table has not been filled; may
        // raise or return none, as the holder's own lookup does.
        std::function<std::shared_ptr<kestrixDocument>()> document;
        // One line for a stored value a fill cannot read.
        std::function<void(const kx::RuntimeException& error)> logUnreadable;
    };

    // A check box's face, for tables outside a page.
    static Face checkBoxFace(kx::ui::CheckBox* control);

    explicit controlTable(Host host);
    ~controlTable();
    controlTable(const controlTable&) = delete;
    controlTable& operator=(const controlTable&) = delete;

    // Adds a row at the end; throws std::logic_error for a rule the control
    // cannot show (a text rule on a check box) or a handler name used twice.
    void add(Face face, pageBinding::Binding binding);
    // A step of hand-written filling at this place in the fill order (what
    // several rows share, or a control no rule fits).
    void addStep(std::function<void(kestrixDocument& document)> step);

    // Sets every row from the document, which later writes then go to. A
    // value of the wrong kind leaves its control empty and is logged (one
    // line each); the other rows still fill.
    void fill(kestrixDocument& document);
    // Writes go to the holder's document again, until the next fill.
    void forgetDocument() { m_filled.reset(); }

    // The change handler of the row with that name, as the control's change
    // event runs it; empty when no row has it.
    std::function<void()> handler(const QString& name) const;

    int rowCount() const { return int(m_rows.size()); }

    // The bound rows in fill order, the hand-written steps left out: what a
    // walk over every page checks, from the document to the control and back.
    struct BoundRow {
        const Face* face;
        const pageBinding::Binding* binding;
    };
    std::vector<BoundRow> boundRows() const;

private:
    struct Row {
        Face face;
        pageBinding::Binding binding;
        std::function<void(kestrixDocument& document)> step;
    };

    void fillRow(Row& row, kestrixDocument& document);
    void showEmpty(Row& row);
    void changed(Row& row);
    // The guard, the rule, the dictionary operation and the after-write hook.
    void write(Row& row);
    // The value the rule writes for the control's state; false: skip.
    bool valueToWrite(const Row& row, kestrixDocument& document, kx::Variant& value) const;

    // The document writes go to: the filled one while it lives, else the
    // holder's; raises kx::NilObjectException when there is none.
    std::shared_ptr<kestrixDocument> documentToWrite() const;

    Host m_host;
    std::weak_ptr<kestrixDocument> m_filled;
    std::vector<std::unique_ptr<Row>> m_rows;
    // The row being set by a fill: its change events are the fill's own.
    const Row* m_setting = nullptr;
};
