// Builds the keyword index of one folder of HTML pages (a language folder of a
// help book) and writes it as a help index file. The folder is walked breadth
// first with one growing work list; every ".html"/".htm" file is read for its
// keywords, and each keyword is filed with the pages that list it.
//
// Two ways to run: processSite() on the caller's thread (what the help book
// builder does), or Start(), which runs it on a thread of its own and reports
// through scanStart, countCompleted, progressUpdate (every 100 ms while pages
// are read) and scanComplete on the thread that owns the indexer. In thread
// mode the interface may read localFilePosition at any moment; everything
// else is complete only when scanComplete is raised.
//
// Symbolic links and aliases to folders are not walked into, so a link that
// points back up the tree cannot make the walk endless.
#pragma once

#include "app/tools/help/FoldedKeyMap.h"
#include "app/tools/help/HTMLPage.h"

#include "platform/core/Dictionary.h"
#include "platform/core/FileItem.h"
#include "platform/core/Thread.h"
#include "platform/core/Timer.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <utility>
#include <memory>

class HTMLIndexer : public QObject {
    Q_OBJECT
public:
    // Member of an index record filed under one word of a keyword with a
    // blank rather than under a whole keyword.
    static constexpr const char* kPartListing = "part";
    using PageList = QList<std::shared_ptr<HTMLPage>>;

    explicit HTMLIndexer(QObject* parent = nullptr);
    // Stops the progress timer, asks a running walk to stop and waits for it.
    ~HTMLIndexer() override;

    // The walk and the page pass, on the calling thread. siteLocalFolder must be set.
    void processSite();
    // Raises scanStart, then runs processSite() on the indexer's thread.
    // False while a run is under way: isRunning() turns false shortly after
    // scanComplete, once the thread has ended.
    bool Start();
    // Writes the keyword table as a help index; false with the writer's reason.
    // Each word of a keyword with a blank is an entry too: its pages follow
    // the word's own, their records carrying kPartListing. A table without
    // keywords gives a valid index without entries.
    bool writeIndexAsTWLexicon(const kx::FileItem& file, QString& error);

    // Keyword (letter case ignored, first spelling kept) to the pages that list
    // it, in walk order; the page objects are those of HTMLFiles.
    HelpIndex::FoldedKeyMap<PageList> siteKeywords;
    kx::FileItem siteLocalFolder;
    std::atomic<qint64> localFilePosition{0};
    PageList HTMLFiles;

    bool isRunning() const { return m_thread.isRunning(); }
    bool hasProgressTimer() const { return bool(updateTimer); }

Q_SIGNALS:
    void scanStart();
    void countCompleted();
    void progressUpdate();
    void scanComplete();

private:
    void userInterfaceUpdate(const kx::Dictionary& data);
    void timerCallBack(kx::Timer* timer);
    void timerRemove();
    bool stopAsked() const;

    std::unique_ptr<kx::Timer> updateTimer;
    std::atomic<bool> asyncMode{false};
    // Last, so it is destroyed first: its destructor waits for a running walk
    // while the walk's objects still exist.
    kx::Thread m_thread;
};
