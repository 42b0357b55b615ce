// The archive submission sheet: one archive (a zip archive, an installer
// package or a disk image) chosen or dropped for upload, shown as a sheet of
// a document window with the archive's name, size and modification date.
// A new sheet is made for each archive. The archive's inspection, the
// account and the submission itself come with their own parts.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/ui/windows/Window.h"

#include <memory>

namespace kx::ui {
class Label;
class PushButton;
} // namespace kx::ui

class manuallyAddArchive : public kx::ui::Window {
public:
    manuallyAddArchive();
    static std::shared_ptr<manuallyAddArchive> make();

    // Fills the sheet with the file and shows it on `window`; returns when
    // the sheet has closed.
    virtual void showForFile(const kx::FileItem& file, kx::ui::Window& window);

    kx::FileItem file() const { return mfile; }
    kx::ui::Label& fileName() const { return *mfileName; }
    kx::ui::Label& fileDetails() const { return *mfileDetails; }

private:
    kx::FileItem mfile;
    kx::ui::Label* mfileName = nullptr;
    kx::ui::Label* mfileDetails = nullptr;
    kx::ui::PushButton* mcancel = nullptr;
};
