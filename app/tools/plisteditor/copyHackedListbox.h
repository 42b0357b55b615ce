// The property-list editor's outline list: the framework's list box with the
// three events its copy, cut and paste lead to. Copy answers whether it put
// entries on the clipboard, so Cut removes the rows only after a copy.
//
// The three _Edit…_Action methods are the list's own actions of the menu
// items "EditCopy", "EditCut" and "EditPaste" (its owner attaches them): while
// the list has the focus they come first. Copy reports the command handled
// only when something was copied, so an unhandled Copy goes on to the owner
// and its window; Cut and Paste always report it handled.
#pragma once

#include "platform/ui/listbox/ListBox.h"

class copyHackedListbox : public kx::ui::ListBox {
public:
    copyHackedListbox() = default;

    kx::ui::Event<bool(copyHackedListbox&)> copyToClipboard{this, "copyToClipboard"};
    kx::ui::Event<void(copyHackedListbox&)> removeSelectedRows{this, "removeSelectedRows"};
    kx::ui::Event<void(copyHackedListbox&)> pasteFromClipboard{this, "pasteFromClipboard"};

    virtual bool _EditCopy_Action() { return copy(); }
    virtual bool _EditCut_Action()
    {
        cut();
        return true;
    }
    virtual bool _EditPaste_Action()
    {
        Paste();
        return true;
    }
    // False when no owner handles copyToClipboard.
    virtual bool copy() { return copyToClipboard.raise(*this); }
    virtual void cut()
    {
        if (copyToClipboard.raise(*this))
            removeSelectedRows.raise(*this);
    }
    virtual void Paste() { pasteFromClipboard.raise(*this); }

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<copyHackedListbox>(); }
};
