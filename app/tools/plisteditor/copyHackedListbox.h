// The property-list editor's outline list: the framework's list box with the
// three events its copy, cut and paste lead to. Copy answers whether it put
// entries on the clipboard, so Cut removes the rows only after a copy.
#pragma once

#include "platform/ui/listbox/ListBox.h"

class copyHackedListbox : public kx::ui::ListBox {
public:
    copyHackedListbox() = default;

    kx::ui::Event<bool(copyHackedListbox&)> copyToClipboard{this, "copyToClipboard"};
    kx::ui::Event<void(copyHackedListbox&)> removeSelectedRows{this, "removeSelectedRows"};
    kx::ui::Event<void(copyHackedListbox&)> pasteFromClipboard{this, "pasteFromClipboard"};

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<copyHackedListbox>(); }
};
