// The runs a document window starts: the wrap (one helper job with its
// header, notices and the packing chain behind it), the packing chain itself
// (zip archives, installer packages and one disk image, each job a row below
// the job it packs and the follow-up of the job before it) and the pre-flight
// check launch (one result row per area, handed to a checking thread).
//
// The window's run launcher owns one and the menus start its runs; every
// operation is virtual so tests can subclass and record. Everything reaches
// the window's parts through documentRunHost, every job the job queue the
// runs were made with through queueJob. Main thread only.
#pragma once

#include "platform/core/LocalizedText.h"
#include "platform/foundation/Object.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class ASAccount;
class documentRunHost;
class documentRunTracker;
class dynamicTextReplacement;
class kestrixDocument;
class kxdProgressArchive;
class kxdProgressItem;

namespace workplace {
class JobQueue;
}

class documentRuns {
public:
    // `jobs`: the job queue of the window, which outlives the runs.
    documentRuns(documentRunHost& host, workplace::JobQueue& jobs);
    virtual ~documentRuns();
    documentRuns(const documentRuns&) = delete;
    documentRuns& operator=(const documentRuns&) = delete;

    // ---- the wrap ----
    // Queues the wrap job (job 1) of the document's source application and,
    // unless `wrapOnly`, the packing chain behind it.
    virtual void performWrap(bool wrapOnly);
    // A dated header at the top of the progress list.
    virtual void progressAddHeader(const QString& caption);
    // True when the user stopped the run over the destination folder.
    virtual bool cancelWrap();
    // The topmost job row's record whose file is an application; null when none.
    // A wrap whose copy is not signed or did not pass its check is none: its
    // copy is not packed or submitted, from the chain or from Pack.
    virtual std::shared_ptr<kxdProgressItem> wrappedApplication();
    // The queue's news that `job` left it (done, failed or cancelled). A wrap
    // whose run asked to pack with no archive type selected says so under
    // its row once it made its application; a failed wrap never reaches
    // packing, so it says nothing of the archive types.
    void jobEnded(const kxdProgressItem& job);

    // ---- the packing chain ----
    // `insertionIndex` -1: right below `sourceJob`'s own row.
    virtual void addPackingItemsToProgressWithProgressItem(const std::shared_ptr<kxdProgressItem>& sourceJob,
                                                           bool startNow,
                                                           const std::shared_ptr<dynamicTextReplacement>& replacer,
                                                           std::int64_t insertionIndex);
    virtual void addPackingItemZipFile(const std::shared_ptr<kxdProgressItem>& sourceJob, bool& startNow,
                                       const std::shared_ptr<dynamicTextReplacement>& replacer,
                                       std::int64_t& insertionIndex, const std::shared_ptr<ASAccount>& account,
                                       QStringList& problems, std::shared_ptr<kxdProgressItem>& chainTail,
                                       bool fullArchive, const QString& architecture);
    virtual void addPackingItemPKGFile(const std::shared_ptr<kxdProgressItem>& sourceJob, bool& startNow,
                                       const std::shared_ptr<dynamicTextReplacement>& replacer,
                                       std::int64_t& insertionIndex, const std::shared_ptr<ASAccount>& account,
                                       std::shared_ptr<kxdProgressItem>& chainTail, const QString& architecture);
    // The disk-image step of a packing run; true when the whole run stops.
    virtual bool addPackingItemDMGFile(const std::shared_ptr<kxdProgressItem>& sourceJob, bool& startNow,
                                       const std::shared_ptr<dynamicTextReplacement>& replacer,
                                       std::int64_t& insertionIndex, const std::shared_ptr<ASAccount>& account,
                                       QStringList& problems, std::shared_ptr<kxdProgressItem>& chainTail,
                                       documentRunTracker& tracker);

    // ---- the pre-flight check launch ----
    virtual void performChecking();

    // English when the language has no translation; empty: the current one.
    static QString kMessageAutoPackIsDisabled(const QString& language = {});
    static constexpr kx::LocalizedText kMessageAutoPackIsDisabledText{
        "scriptEditorV4RG2.kMessageAutoPackIsDisabled",
        "Auto-Pack is disabled, please select \"Auto-Pack\" on the \"Packing\" pane to re-enable."};

protected:
    // The three steps every builder of a packing run shares.
    virtual void messageRowStep(std::int64_t& insertionIndex, const QString& headline, const QString& detail,
                                kx::ns::Object* icon, const QString& systemLogLine = {});
    virtual void chainAppendStep(std::int64_t& insertionIndex, std::shared_ptr<kxdProgressItem>& chainTail,
                                 const std::shared_ptr<kxdProgressItem>& job);
    virtual void startNowStep(bool& startNow, const std::shared_ptr<kxdProgressItem>& job);
    // Hands a job to the queue; every job a run starts goes through here.
    virtual void queueJob(const std::shared_ptr<kxdProgressItem>& job, const std::shared_ptr<kestrixDocument>& document);

    documentRunHost& host() const { return m_host; }
    workplace::JobQueue& jobs() const { return m_jobs; }
    std::shared_ptr<kestrixDocument> document() const;

private:
    // The note below the header that the application at the document's
    // place is used in place of the one moved to the Trash.
    void sayTrashedSourceReplaced(const QString& sentence);
    // The notice that no archive type is selected, below the row at `insertionIndex`.
    void noArchiveTypeStep(std::int64_t& insertionIndex);

    documentRunHost& m_host;
    workplace::JobQueue& m_jobs;
    // The latest wrap whose run would pack with no archive type selected.
    std::weak_ptr<kxdProgressItem> m_wrapWithoutArchiveType;
};
