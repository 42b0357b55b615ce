#include "platform/system/AutomationConsent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace kx::system::automation {

namespace {

QJsonObject readAnswers()
{
    QFile file(consentFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A damaged file counts as no answers: nothing is denied then.
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

QString consentFilePath()
{
    return QDir::homePath() + QStringLiteral("/Library/Application Support/Automation/consent.json");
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
    const QString path = consentFilePath();
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(answers).toJson());
    return file.commit();
}

} // namespace kx::system::automation
