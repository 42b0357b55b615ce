/*
 * Scans a folder tree for HTML pages, files each page under its keywords and writes the result as
 * the lookup table the help search reads. processSite does the scan, on the worker thread when
 * begun through Start, and leaves its results in siteKeywords, from which writeIndexAsTWLexicon
 * builds the file; the scan therefore has to come first. The worker does not emit progress signals
 * itself: it posts small dictionaries, and userInterfaceUpdate turns them into signals and runs a
 * timer between the page count and the end of the scan.
 */
#include "app/tools/help/HTMLIndexer.h"

#include "app/tools/help/TWLexiconCreator.h"

#include "platform/core/JSONItem.h"
#include "shared/kit/LetterCase.h"

#include <QRegularExpression>

#include <utility>

namespace {

const QString kCountComplete = QStringLiteral("countComplete");
const QString kScanComplete = QStringLiteral("scanComplete");

bool isPageName(const QString& name)
{
    return Tarnkit::endsWithText(name, QStringLiteral(".html")) || Tarnkit::endsWithText(name, QStringLiteral(".htm"));
}

} // namespace

// The worker's function captures this object, so the object must outlive the thread; the
// destructor sees to that by waiting.
HTMLIndexer::HTMLIndexer(QObject* parent) : QObject(parent)
{
    m_thread.setRun([this](kx::Thread&) { processSite(); });
    connect(&m_thread, &kx::Thread::userInterfaceUpdate, this, &HTMLIndexer::userInterfaceUpdate);
}

// Stop is requested before waiting, so the scan ends at its next test instead of running through
// the remaining pages.
HTMLIndexer::~HTMLIndexer()
{
    timerRemove();
    m_thread.requestStop();
    m_thread.wait();
}

bool HTMLIndexer::Start()
{
    if (m_thread.isRunning())
        return false;
    // The start signal goes out and asyncMode is set before the thread begins, so no update of the
    // new run can precede the signal and the worker finds the flag set from its first test.
    Q_EMIT scanStart();
    asyncMode = true;
    return m_thread.start();
}

// Stop requests count only in a run begun through Start; with asyncMode off the scan goes through
// to its end.
bool HTMLIndexer::stopAsked() const
{
    return asyncMode && m_thread.stopRequested();
}

void HTMLIndexer::processSite()
{
    siteKeywords.clear();
    HTMLFiles.clear();
    localFilePosition = 0;

    QString rootPrefix = siteLocalFolder.nativePath();
    // The closing slash keeps a sibling such as "/help/en2" from matching the root "/help/en", and
    // it makes "/help/en/a/b.html" come out as "a/b.html" without a leading slash.
    if (!rootPrefix.endsWith(QLatin1Char('/')))
        rootPrefix.append(QLatin1Char('/'));

    if (siteLocalFolder.isFolder()) {
        QList<kx::FileItem> work{siteLocalFolder};
        for (qsizetype at = 0; at < work.size() && !stopAsked(); ++at) {
            // Copied, not referenced: appending children to the list may move its storage. The
            // list grows while it is walked, which visits the tree level by level without
            // recursion.
            const kx::FileItem entry = work.at(at);
            // Aliases are not followed into folders, since one pointing to a folder above itself
            // would keep the walk going forever. The root, at position 0, may be an alias.
            if (entry.isFolder() && (at == 0 || !entry.isAlias())) {
                // One listing per folder: counting and indexing would read it again per child.
                for (const kx::FileItem& child : entry.children()) {
                    if (child)
                        work.append(child);
                }
            } else if (isPageName(entry.name())) {
                HTMLFiles.append(std::make_shared<HTMLPage>(entry));
            }
        }
    }

    if (asyncMode) {
        kx::Dictionary update;
        update.setValue(kCountComplete, qint64(HTMLFiles.size()));
        m_thread.addUserInterfaceUpdate(update);
    }

    const HTMLPage::CancelTest cancel = [this] { return stopAsked(); };
    for (const std::shared_ptr<HTMLPage>& page : std::as_const(HTMLFiles)) {
        if (stopAsked())
            break;
        QString unused;
        if (page->decomposeHTML(unused, cancel)) {
            // Pages that could not be taken apart are filed under no keyword, yet still count
            // towards the position below.
            for (const QString& keyword : std::as_const(page->keywords)) {
                if (!keyword.trimmed().isEmpty())
                    siteKeywords[keyword].append(page);
            }
        }
        const QString path = page->folderitemValue.nativePath();
        // Set after the page was filed, which works because the keyword lists share the same page
        // object.
        page->relativePath = path.startsWith(rootPrefix) ? path.mid(rootPrefix.size()) : path;
        ++localFilePosition;
    }

    if (asyncMode) {
        kx::Dictionary update;
        // Posted after a stopped scan too, with the number of pages reached, so the timer is
        // removed in that case as well.
        update.setValue(kScanComplete, qint64(localFilePosition));
        m_thread.addUserInterfaceUpdate(update);
        asyncMode = false;
    }
}

bool HTMLIndexer::writeIndexAsTWLexicon(const kx::FileItem& file, QString& error)
{
    // A search looks up what the user typed word by word, so a page filed only
    // under "hardened runtime" would be out of reach of "hardened". Each word
    // of a keyword with a blank is filed too, once per page, its records
    // marked as a part listing: the search ranks them below whole listings.
    HelpIndex::FoldedKeyMap<PageList> wordPages;
    for (qsizetype index = 0; index < siteKeywords.size(); ++index) {
        const QStringList words = siteKeywords.keyAt(index).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;
        for (const QString& word : words) {
            // This reference points into the map's storage and stays valid only because the inner
            // loop adds no further word.
            PageList& pages = wordPages[word];
            for (const std::shared_ptr<HTMLPage>& page : siteKeywords.valueAt(index)) {
                if (!pages.contains(page))
                    pages.append(page);
            }
        }
    }

    // Whole listings come before part listings, and a page may appear in both: one filed under
    // "hardened" and "hardened runtime" then scores 2 + 1 = 3 for "hardened".
    const auto records = [](const PageList* whole, const PageList* parts) {
        kx::JSONItem list = kx::JSONItem::newArray();
        list.setCompact(true);
        for (const PageList* pages : {whole, parts}) {
            if (!pages)
                continue;
            for (const std::shared_ptr<HTMLPage>& page : *pages) {
                kx::JSONItem record = page->JSONItemValue();
                record.remove(QStringLiteral("keyw"));
                if (pages == parts)
                    record.setValue(QLatin1String(kPartListing), true);
                list.append(record);
            }
        }
        return list.toString();
    };

    TWLexiconCreator writer;
    for (qsizetype index = 0; index < siteKeywords.size(); ++index) {
        const QString& keyword = siteKeywords.keyAt(index);
        writer.setValue(keyword, records(&siteKeywords.valueAt(index), wordPages.find(keyword)));
    }
    for (qsizetype index = 0; index < wordPages.size(); ++index) {
        const QString& word = wordPages.keyAt(index);
        // A word that is also a keyword, in whatever letter case, was written above together with
        // its part listings, so it is left out here.
        if (!siteKeywords.find(word))
            writer.setValue(word, records(nullptr, &wordPages.valueAt(index)));
    }
    return writer.writeToFile(file, error);
}

void HTMLIndexer::userInterfaceUpdate(const kx::Dictionary& data)
{
    if (data.hasKey(kCountComplete)) {
        Q_EMIT countCompleted();
        timerRemove();
        auto timer = std::make_unique<kx::Timer>();
        timer->setPeriod(100);
        kx::Timer* raw = timer.get();
        // The action holds a plain pointer; updateTimer remains the timer's one owner.
        timer->setAction([this, raw] { timerCallBack(raw); });
        timer->setMode(kx::Timer::Mode::Multiple);
        updateTimer = std::move(timer);
    } else if (data.hasKey(kScanComplete)) {
        // The timer goes first, then one last progress signal reports the final state before
        // completion is announced.
        timerRemove();
        Q_EMIT progressUpdate();
        Q_EMIT scanComplete();
    }
}

void HTMLIndexer::timerCallBack(kx::Timer*)
{
    Q_EMIT progressUpdate();
}

// Does nothing without a timer, so callers need not check. The timer is switched off and loses its
// action before it is destroyed.
void HTMLIndexer::timerRemove()
{
    if (!updateTimer)
        return;
    updateTimer->setMode(kx::Timer::Mode::Off);
    updateTimer->setAction({});
    updateTimer.reset();
}
