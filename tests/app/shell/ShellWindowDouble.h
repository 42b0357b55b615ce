// A document window double for the shell's tests: a real framework window
// (so finding, showing and placing windows work as in the program) that
// records what the shell asks of it, its log and its progress list as text.
#pragma once

#include "app/shell/ShellWindows.h"

#include "app/progress/jobs/kxdProgressItem.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"

#include "platform/ui/windows/Window.h"

#include <QStringList>

namespace kxtest {

// Turns what the shell asks of a document window into strings that a test can compare. Title,
// splash, source and page requests go to calls, log lines to log, and the progress list lives in
// rows, where an entry is found again by its text. The framework window behind it is real, is
// created with the double and is closed with it at the latest. The busy flag is the test's means
// of steering what the shell is told.
class ShellWindowDouble : public ShellDocumentWindow {
public:
    ShellWindowDouble() : m_window(std::make_shared<kx::ui::Window>(kx::ui::Window::Type::Document)) {}
    ~ShellWindowDouble() override
    {
        // The window may already have been closed during the test, so only one that is still open
        // is closed here.
        if (!m_window->isClosed())
            m_window->Close();
    }

    kx::ui::Window& window() override { return *m_window; }
    std::shared_ptr<kestrixDocument> document() const override { return m_document; }
    void setDocument(std::shared_ptr<kestrixDocument> document) override { m_document = std::move(document); }
    void updateWindowTitle() override { calls << QStringLiteral("updateWindowTitle"); }
    void splashScreenShow() override { calls << QStringLiteral("splash"); }
    void setSourceApp(std::shared_ptr<TWSourceApplication> application, bool askLinked, bool saveFirst) override
    {
        // Recorded even when null, whereas the document keeps its former source in that case.
        source = application;
        // As the window does: the document holds its source.
        if (m_document && application)
            m_document->sourceApp = application;
        // The flags are written as digits: no application, askLinked false and saveFirst true give
        // "setSourceApp none 0 1".
        calls << QStringLiteral("setSourceApp %1 %2 %3")
                     .arg(application ? application->file().name() : QStringLiteral("none"))
                     .arg(askLinked)
                     .arg(saveFirst);
    }
    void logAppend(const QString& label, const QString& text, double duration) override
    {
        log << label + QStringLiteral(": ") + text + QStringLiteral(" (%1)").arg(duration);
    }
    void logAppend(const QString& text) override { log << text; }
    void logInsert(const QString& text) override
    {
        // Empty parts are kept, so "a\n" adds "a" and an empty entry.
        for (const QString& line : text.split(QLatin1Char('\n')))
            log << line;
    }
    void buildPage(int page) override { calls << QStringLiteral("page %1").arg(page); }
    bool isBusy() const override { return busy; }
    // Only the rows go; records keeps the items for later checks.
    void deleteAllProgress() override { rows.clear(); }
    void progressAddHeader(const QString& caption) override { rows.prepend(QStringLiteral("header ") + caption); }
    void insertProgressRow(int index, std::shared_ptr<kxdProgressItem> item) override
    {
        // Items stay here after their row is removed, and the shared pointer keeps them alive.
        records << item;
        rows.insert(index, QStringLiteral("row ") + item->identifier);
    }
    void removeProgressRow(std::shared_ptr<kxdProgressItem> item) override
    {
        // Rows are matched by identifier alone: of two items with the same one, the first row
        // goes.
        rows.removeOne(QStringLiteral("row ") + item->identifier);
    }
    void addProgressMessage(const QString& message) override { rows.append(QStringLiteral("message ") + message); }
    void addProgressCaution(const QString& message, const QString& explanation) override
    {
        rows.append(QStringLiteral("caution ") + message + QStringLiteral(" | ") + explanation);
    }
    int progressRowCount() const override { return int(rows.size()); }
    void addPackingItemsToProgressWithProgressItem(std::shared_ptr<kxdProgressItem> item, bool startNow,
                                                   std::shared_ptr<TWSourceApplication> wrapped, int position) override
    {
        // An item without a row gives -1, so the packing entry lands at 0, the top; a row found at
        // 2 puts it at 3, directly beneath.
        const qsizetype at = rows.indexOf(QStringLiteral("row ") + item->identifier);
        rows.insert(at + 1, QStringLiteral("packing %1 start=%2 position=%3")
                                .arg(wrapped ? wrapped->file().name() : QString())
                                .arg(startNow)
                                .arg(position));
    }

    QStringList calls;
    QStringList log;
    QStringList rows;
    QList<std::shared_ptr<kxdProgressItem>> records;
    std::shared_ptr<TWSourceApplication> source;
    bool busy = false;

private:
    std::shared_ptr<kx::ui::Window> m_window;
    std::shared_ptr<kestrixDocument> m_document;
};

} // namespace kxtest
