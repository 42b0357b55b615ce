// The advanced options sheet of a document: a window made new for each use
// and shown as a sheet of the document window, with the tabs "General",
// "Code Signing" and "Associations" (values 0 to 2). Assigning the document
// is where the sheet loads its controls; the tabs' controls come with their
// own parts, so for now it keeps the document.
#pragma once

#include "platform/ui/windows/Window.h"

#include <memory>

class kestrixDocument;

namespace kx::ui {
class TabPanel;
}

class advancedOptions : public kx::ui::Window {
public:
    advancedOptions();

    std::shared_ptr<kestrixDocument> document() const { return mdocument; }
    virtual void setDocument(const std::shared_ptr<kestrixDocument>& document);

    kx::ui::TabPanel* TabPanel1() const { return mTabPanel1; }

private:
    std::shared_ptr<kestrixDocument> mdocument;
    kx::ui::TabPanel* mTabPanel1 = nullptr;
};
