/*
 * Ties permission to run a script to its path and a SHA-256 of its bytes. askToRun tries the
 * stored confirmation first, then the answers already given in this run, and only then shows the
 * dialog. Each step reads the file afresh through digest, and an unreadable file ends in refusal
 * without a question.
 */
#include "app/progress/jobs/completionScriptConfirmation.h"

#include "shared/kit/MessageDialog.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"

#include <QCryptographicHash>
#include <QFile>

namespace completionScriptConfirmation {

QString digest(const QString& path)
{
    QFile file(path);
    // An empty file still hashes to 64 hex digits, so an empty result can only mean that the path
    // was empty or the reading failed.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

bool isConfirmed(const QString& path)
{
    const QString now = digest(path);
    if (now.isEmpty())
        return false;
    const auto stored = kx::ns::UserDefaults::standard().dictionaryForKey(kDefaultsKey);
    return stored && stored->stringValueForKey(path) == now;
}

bool confirm(const QString& path)
{
    const QString now = digest(path);
    if (now.isEmpty())
        return false;
    auto& defaults = kx::ns::UserDefaults::standard();
    const auto stored = defaults.dictionaryForKey(kDefaultsKey);
    // Works on a copy of the whole dictionary, so the confirmations of other paths survive; an
    // edited script's new digest takes the place of its old one.
    auto updated = stored ? kx::ns::refCast<kx::ns::Dictionary>(stored->mutableCopy())
                          : kx::ns::Dictionary::makeMutable();
    updated->setObject(kx::ns::String::make(now), path);
    return defaults.setObject(updated, kDefaultsKey).has_value();
}

bool askToRun(const QString& path, const QString& archivePath, QObject* parentWindow, QHash<QString, bool>* answers)
{
    if (isConfirmed(path))
        return true;
    const QString now = digest(path);
    if (now.isEmpty())
        return false;
    // A script edited between two archives is a new question.
    const QString asked = path + u'\n' + now;
    // A remembered "Don't Run" counts here too, though it is not written to the defaults.
    if (answers && answers->contains(asked))
        return answers->value(asked);
    // "Don't Run" is the default button: a stray Return runs nothing.
    Tarnkit::MessageDialog dialog;
    dialog.icon = Tarnkit::MessageDialog::Icon::Caution;
    dialog.message = QStringLiteral("Run the completion script of this document?");
    dialog.explanation = QStringLiteral("When packing is complete, this document runs the shell script \"") + path
                         + QStringLiteral("\" with the archive \"") + archivePath
                         + QStringLiteral("\". Run it only when you know what it does. Kestrix asks again whenever "
                                          "the script changes.");
    dialog.actionButton = {QStringLiteral("Don't Run"), true};
    dialog.alternateButton = {QStringLiteral("Run"), true};
    const bool run = Tarnkit::showMessageDialog(dialog, parentWindow) == Tarnkit::MessageDialog::Button::Alternate;
    if (answers)
        answers->insert(asked, run);
    // The user's answer stands for this archive even when recording it fails; the question then
    // comes back in a later run.
    if (run)
        (void)confirm(path);
    return run;
}

} // namespace completionScriptConfirmation
