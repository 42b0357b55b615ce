#include "app/progress/jobs/WaitingChecks.h"

#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/jobs/workplace.h"
#include "app/submission/accounts/ASAccount.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace workplace {

namespace {

const QString kFileName = QStringLiteral("waitingChecks.json");

kx::FileItem listFile(const kx::FileItem& document)
{
    return document.isNull() ? kx::FileItem() : document.child(kFileName);
}

} // namespace

QList<WaitingCheck> waitingChecks(const JobQueue& queue, const kxdProgressWindow* window)
{
    QList<WaitingCheck> checks;
    QStringList seen;
    for (const auto& job : queue.items()) {
        const auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(job);
        if (!archive || archive->submissionReceipt.isEmpty() || seen.contains(archive->submissionReceipt))
            continue;
        const auto host = archive->window();
        if (!host || host.get() != window)
            continue;
        const qint64 task = archive->currentTask();
        if (task != kxdProgressItem::waiting && task != kxdProgressItem::checking && task != kxdProgressItem::stapling)
            continue;
        seen.append(archive->submissionReceipt);
        checks.append({archive->file.nativePath(), archive->submissionReceipt,
                       archive->submissionAccount ? archive->submissionAccount->ID : QString(),
                       archive->submittedViaNotaryTool, archive->channel});
    }
    return checks;
}

bool storeWaitingChecks(const kx::FileItem& document, const QList<WaitingCheck>& checks)
{
    const kx::FileItem file = listFile(document);
    if (file.isNull() || !document.isFolder())
        return false;
    if (checks.isEmpty()) {
        QFile::remove(file.nativePath());
        return true;
    }
    QJsonArray list;
    for (const WaitingCheck& check : checks)
        list.append(QJsonObject{{QStringLiteral("path"), check.path},
                                {QStringLiteral("receipt"), check.receipt},
                                {QStringLiteral("account"), check.accountID},
                                {QStringLiteral("notarytool"), check.notaryTool},
                                {QStringLiteral("channel"), qint64(check.channel)}});
    QSaveFile out(file.nativePath());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QJsonDocument(QJsonObject{{QStringLiteral("checks"), list}}).toJson());
    return out.commit();
}

QList<WaitingCheck> takeWaitingChecks(const kx::FileItem& document)
{
    const kx::FileItem file = listFile(document);
    QList<WaitingCheck> checks;
    if (file.isNull())
        return checks;
    QFile in(file.nativePath());
    if (!in.open(QIODevice::ReadOnly))
        return checks;
    const QJsonDocument read = QJsonDocument::fromJson(in.readAll());
    in.close();
    QFile::remove(file.nativePath());
    for (const QJsonValue& value : read.object().value(QStringLiteral("checks")).toArray()) {
        const QJsonObject entry = value.toObject();
        WaitingCheck check{entry.value(QStringLiteral("path")).toString(),
                           entry.value(QStringLiteral("receipt")).toString(),
                           entry.value(QStringLiteral("account")).toString(),
                           entry.value(QStringLiteral("notarytool")).toBool(true),
                           quint64(entry.value(QStringLiteral("channel")).toInteger(1))};
        if (!check.path.isEmpty() && !check.receipt.isEmpty())
            checks.append(check);
    }
    return checks;
}

std::shared_ptr<kxdProgressArchive> resumedCheck(const WaitingCheck& check)
{
    auto record = std::make_shared<kxdProgressArchive>();
    const kx::FileItem file(check.path);
    record->identifier = file.name();
    record->setFilePath(check.path);
    record->file = file;
    record->channel = check.channel;
    record->submissionReceipt = check.receipt;
    record->submittedViaNotaryTool = check.notaryTool;
    record->submissionAccount = check.accountID.isEmpty() ? nullptr : ASAccount::findAccountViaID(check.accountID);
    record->suitableForSubmission = true;
    record->setSubmissionStatus(kxdProgressArchive::submitted);
    record->setCurrentJob(kxdProgressItem::checkStatus);
    return record;
}

} // namespace workplace
