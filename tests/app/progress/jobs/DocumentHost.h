// A document window as a sheet filing progress rows sees it: a window that
// is the shell's view too, keeping the rows it is given and the pages it is
// asked to build.
#pragma once

#include "app/core/kit/ShellDocumentWindow.h"
#include "shared/document/kestrixDocument.h"

#include "platform/ui/windows/Window.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace kxtest {

// Plays both parts with one object: window() returns the host itself, so code that asks the
// shell's view for its window gets this same instance. Calls a test has no use for do nothing,
// while inserted rows and requested pages collect in public fields to be read afterwards. A fresh
// document is there from construction until setDocument replaces it.
class DocumentHost : public kx::ui::Window, public ShellDocumentWindow {
public:
    DocumentHost() : kx::ui::Window(kx::ui::Window::Type::Document) { document_ = kestrixDocument::create(); }
    kx::ui::Window& window() override { return *this; }
    std::shared_ptr<kestrixDocument> document() const override { return document_; }
    void setDocument(std::shared_ptr<kestrixDocument> document) override { document_ = std::move(document); }
    void updateWindowTitle() override {}
    void splashScreenShow() override {}
    void setSourceApp(std::shared_ptr<TWSourceApplication>, bool, bool) override {}
    void logAppend(const QString&, const QString&, double) override {}
    void logAppend(const QString&) override {}
    void logInsert(const QString&) override {}
    // Keeps requests in call order, repeats included, and builds nothing.
    void buildPage(int page) override { pages << page; }
    bool isBusy() const override { return false; }
    void deleteAllProgress() override {}
    void progressAddHeader(const QString&) override {}
    // The index must lie between 0 and the present count, as it becomes an iterator unchecked;
    // with two rows, 2 appends.
    void insertProgressRow(int index, std::shared_ptr<kxdProgressItem> item) override { rows.insert(rows.begin() + index, item); }
    // Leaves the row in the list, as deleteAllProgress does, so progressRowCount still includes
    // it.
    void removeProgressRow(std::shared_ptr<kxdProgressItem>) override {}
    void addProgressMessage(const QString&) override {}
    int progressRowCount() const override { return int(rows.size()); }
    void addPackingItemsToProgressWithProgressItem(std::shared_ptr<kxdProgressItem>, bool, std::shared_ptr<TWSourceApplication>,
                                                   int) override
    {
    }

    std::shared_ptr<kestrixDocument> document_;
    std::vector<std::shared_ptr<kxdProgressItem>> rows;
    QList<int> pages;
};

} // namespace kxtest
