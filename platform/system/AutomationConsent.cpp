#include "platform/system/AutomationConsent.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/RegularFileOpen.h"
#include "platform/system/StateRoot.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace kx::system::automation {

namespace {

const QString kFileName = QStringLiteral("consent.json");

// Read beneath the held state root, never through a link at its name or on
// its way: an answer another user or an archive put there is not taken.
QJsonObject readAnswers()
{
    const auto folder = StateRoot::open(StateRoot::Place::Automation, false);
    if (!folder)
        return {};
    QFile file;
    QString reason;
    if (!openRegularFileBeneath(folder->descriptor(), kFileName, file, reason))
        return {};
    // A damaged file counts as no answers: nothing is denied then.
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

QString consentFilePath()
{
    return StateRoot::pathOf(StateRoot::Place::Automation, kFileName);
}

bool isAllowed(const QString& targetBundleIdentifier)
{
    const QJsonValue answer = readAnswers().value(targetBundleIdentifier.toLower());
    return !(answer.isBool() && !answer.toBool());
}

bool setAllowed(const QString& targetBundleIdentifier, bool allowed)
{
    QJsonObject answers = readAnswers();
    answers.insert(targetBundleIdentifier.toLower(), allowed);
    const auto folder = StateRoot::open(StateRoot::Place::Automation);
    if (!folder)
        return false;
    // A new file renamed over the old one, so a link at its name is replaced.
    return bool(BeneathRoot::replaceFileIn(folder->descriptor(), kFileName, QJsonDocument(answers).toJson(), 0600));
}

} // namespace kx::system::automation
