// One row of the additional-files list: an item of the document package's
// "packingAdditionalItems" folder, with its icon, its name and where it
// leads (a symbolic link's destination, an alias file's target folder).
// So far the row shows its item; revealing and removing come later.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

#include "platform/core/FileItem.h"

class iconWell;

namespace kx::ui {
class Label;
}

class cGroupPackingAdditionalFileRow : public TWStackViewItem {
public:
    cGroupPackingAdditionalFileRow();

    iconWell* fileIcon() const { return mfileIcon; }
    kx::ui::Label* fileName() const { return mfileName; }
    kx::ui::Label* fileLocation() const { return mfileLocation; }

    // The folder item the row shows; setting it fills name, location, icon.
    kx::FileItem file() const { return mfile; }
    void file(const kx::FileItem& item);

    // Where the item leads: a link's destination, the location of an
    // alias's item, "Not Found: " and the recorded path for a broken alias
    // or one that leads back to itself; an ordinary item's own folder.
    static QString locationText(const kx::FileItem& item);

private:
    iconWell* mfileIcon = nullptr;
    kx::ui::Label* mfileName = nullptr;
    kx::ui::Label* mfileLocation = nullptr;
    kx::FileItem mfile;
};
