// A framework window that is a document window to the pages and controls in
// it: it holds a document and answers the rest of what a document window
// does with nothing.
#pragma once

#include "app/core/kit/ShellDocumentWindow.h"

#include "platform/ui/windows/Window.h"

#include <memory>

namespace kxtest {

class PageHostWindow : public kx::ui::Window, public ShellDocumentWindow {
public:
    kx::ui::Window& window() override { return *this; }
    std::shared_ptr<kestrixDocument> document() const override { return m_document; }
    void setDocument(std::shared_ptr<kestrixDocument> document) override { m_document = std::move(document); }
    void updateWindowTitle() override {}
    void splashScreenShow() override {}
    void setSourceApp(std::shared_ptr<TWSourceApplication>, bool, bool) override {}
    void logAppend(const QString&, const QString&, double) override {}
    void logAppend(const QString&) override {}
    void logInsert(const QString&) override {}
    void buildPage(int) override {}
    bool isBusy() const override { return false; }
    void deleteAllProgress() override {}
    void progressAddHeader(const QString&) override {}
    void insertProgressRow(int, std::shared_ptr<kxdProgressItem>) override {}
    void removeProgressRow(std::shared_ptr<kxdProgressItem>) override {}
    void addProgressMessage(const QString&) override {}
    int progressRowCount() const override { return 0; }
    void addPackingItemsToProgressWithProgressItem(std::shared_ptr<kxdProgressItem>, bool,
                                                   std::shared_ptr<TWSourceApplication>, int) override {}

private:
    std::shared_ptr<kestrixDocument> m_document;
};

} // namespace kxtest
