// The local notary service that notarytool, altool and stapler use in-process
// (there is no daemon): accounts, submissions, verdicts, tickets and the App
// Store's side. Its state is the folder $KX_NOTARY_SERVICE (default
// ~/.kx-notary-service, mode 0700): "state.json" (accounts, settings,
// submissions), "submissions/<id>/" (the archive's copy and its developer
// log) and "tickets/<cdhash hex>" (signed tickets). The folder is held as the
// user's state places are: one that is a link, another user's or open to
// others' writes is not used, and everything in it is reached by descriptor. Every operation holds an
// exclusive lock on the folder's "lock" file from reading the state to writing
// it back, so tools running side by side see each other's changes whole.
//
// Passwords are kept only as salted PBKDF2-HMAC-SHA256 digests and compared in
// constant time.
//
// A submission is judged when it arrives; its verdict is told only after the
// first `in-progress-polls` queries (default 1) have answered "In Progress",
// as the real service takes its time. Tickets are signed when an accepted
// verdict is first told, by the first notary identity of
// $KX_NOTARY_AUTHORITY (default <root>/System/Library/Keychains/NotaryAuthority.keychain;
// none when no emulated root is set, so no key of this machine's own root is used).
// Without one the service accepts nothing: the archive is judged Invalid (or,
// when the identity went away before the verdict was told, becomes Invalid
// then), and the developer log's issue says why.
#pragma once

#include "platform/core/Expected.h"
#include "platform/core/FileDescriptor.h"
#include "platform/tools/notary/ArchiveJudge.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kx::notary {

// Faults the service answers with at once, by setting.
enum class Fault { None, ConnectTimeout, Agreement, Internal, RecordNotFound };
Fault faultFromName(const QString& name);
QString faultName(Fault fault);

enum class Verdict { InProgress, Accepted, Invalid };

struct Submission {
    QString id;
    QString name;
    QString sha256;
    QString appleId;
    QString teamId;
    QDateTime created;
    Verdict judged = Verdict::Invalid;   // what the judgement found
    int polls = 0;
    bool ticketsIssued = false;
};

struct Settings {
    int inProgressPolls = 1;
    QString logBaseUrl;                 // none in this build: altool gives no LogFileURL
    int historyPageSize = 50;           // requests on one page of altool's history
    Fault fault = Fault::None;
};

enum class AccessResult { Granted, BadCredentials, Fault };

// A team the account may act for: its long and its short name.
struct Provider {
    QString longName;
    QString shortName;
};

class NotaryService {
public:
    static QString defaultFolder();
    static QString notaryAuthorityFolder();
    explicit NotaryService(QString folder = defaultFolder());

    const QString& folder() const { return m_folder; }

    // Administration (kx-notary).
    Expected<void> addAccount(const QString& appleId, const QString& teamId, const QByteArray& password);
    Expected<void> registerIdentifier(const QString& appleId, const QString& identifier);
    // Adds a provider to an existing account (its list then replaces the
    // default one named by the account's team).
    Expected<void> addProvider(const QString& appleId, const QString& longName, const QString& shortName);
    Expected<void> setSetting(const QString& key, const QString& value);
    Settings settings() const;
    QList<Submission> submissions() const;

    // Checks credentials; a pending fault (other than a missing record, which
    // belongs to stapling) answers first. `teamId` empty: not checked.
    AccessResult access(const QString& appleId, const QByteArray& password, const QString& teamId, Fault& fault) const;
    // The team an account belongs to (its one provider); empty for an
    // account without one, none for an unknown account.
    std::optional<QString> teamOf(const QString& appleId) const;
    // The account's providers in the order they were added; without any
    // added, one named by its team (none for an account without a team).
    QList<Provider> providersOf(const QString& appleId) const;

    // Judges and stores the archive; the new submission.
    Expected<Submission> submit(const QString& archivePath, const QString& appleId, const QString& teamId);
    // A status query: counts the poll and tells the verdict when due. None
    // when the id is unknown to this account.
    std::optional<Submission> query(const QString& id, const QString& appleId, Verdict& told);
    // Status without counting a poll (logs, history).
    std::optional<Submission> submission(const QString& id, const QString& appleId) const;
    // The developer log of a told verdict; none while in progress.
    std::optional<QByteArray> developerLog(const QString& id, const QString& appleId) const;

    // Stapling: the ticket for a cdhash (hex). A pending "record not found"
    // fault answers once (and is cleared) after which tickets are found again.
    std::optional<QByteArray> ticket(const QString& cdhashHex);

    // App Store side: 0 when passed, else Apple's code with `message` set.
    int validateForAppStore(const QString& package, const QString& appleId, QString& message, QString& reason) const;
    int uploadToAppStore(const QString& package, const QString& appleId, QString& message, QString& reason);

    static QString verdictText(Verdict verdict);   // "In Progress", "Accepted", "Invalid"

    // Why the service's folder, or what it keeps in it (its state, lock,
    // submissions and tickets), is not used (a link, another user's, open to
    // others' writes, not the kind of item kept there), in one line naming
    // it; empty when all is fit, or not there yet. The tools say it and stop
    // before anything else.
    QString folderRefusal() const;

private:
    class Lock;
    QJsonObject load() const;
    bool save(const QJsonObject& state) const;
    // Loads the state under the lock, changes the account (which must
    // exist) and saves it.
    Expected<void> updateAccount(const QString& appleId, const std::function<void(QJsonObject&)>& change);
    // The submission's folder beneath the held service folder.
    Expected<FileDescriptor> submissionFolder(const QString& id, bool make) const;
    // Signs a ticket for each cdhash of the submission; the reason when it cannot.
    Expected<void> issueTickets(const QString& id);

    QString m_folder;
};

// The developer log's JSON, keys in the order the service writes them.
QByteArray developerLogJson(const Submission& submission, Verdict verdict, const Judgement& judgement);

} // namespace kx::notary
