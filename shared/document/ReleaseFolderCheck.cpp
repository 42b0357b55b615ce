#include "shared/document/ReleaseFolderCheck.h"

#include "shared/document/DocumentDestination.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/SameFile.h"

#include "platform/system/StandardFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace releaseFolder {

namespace {

const QString kAdvice = QStringLiteral("A wrap writes its result into the release folder and moves what the folder held "
                                       "before to the Trash. Please choose a destination that neither lies inside the "
                                       "application nor holds it or the project document.");

const QString kTrashAdvice = QStringLiteral("Emptying the Trash would delete the release, and the release outside it "
                                            "would not be renewed. Please put the application back, or choose a "
                                            "destination outside the Trash.");

QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// How many folders up from `path` the item `folder` is: 0 when they are the
// same item, -1 when `folder` holds no part of `path`. Both are resolved
// paths; items are compared as files, so a folder that is reached under two
// spellings (letter case on a volume that ignores it) is still one.
int levelsBelow(const QString& path, const QString& folder)
{
    const kx::FileItem target(folder);
    QString current = path;
    for (int level = 0; !current.isEmpty(); ++level) {
        if (Tarnkit::sameFile(kx::FileItem(current), target))
            return level;
        if (current == QStringLiteral("/"))
            break;
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            break;
        current = slash == 0 ? QStringLiteral("/") : current.left(slash);
    }
    return -1;
}

} // namespace

QString resolved(const QString& path)
{
    QString head = path;
    while (head.size() > 1 && head.endsWith(QLatin1Char('/')))
        head.chop(1);
    QStringList tail;
    while (!head.isEmpty()) {
        const QString real = QFileInfo(head).canonicalFilePath();
        if (!real.isEmpty()) {
            if (tail.isEmpty())
                return real;
            return QDir::cleanPath(real + QLatin1Char('/') + tail.join(QLatin1Char('/')));
        }
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            break;
        tail.prepend(head.mid(slash + 1));
        head = slash == 0 ? QStringLiteral("/") : head.left(slash);
    }
    return QDir::cleanPath(path);
}

Plan plan(kestrixDocument& document, const kx::FileItem& source)
{
    Plan result;
    if (source.isNull())
        return result;
    kx::FileItem folder = source.parent();
    const DocumentDestination destination = DocumentDestination::of(document);
    // A blank path leaves the application's folder (the run says so); any
    // other is taken as the copy takes it, a relative one from the current folder.
    if (destination.toFolder() && destination.pathForm() != DocumentDestination::PathForm::Blank)
        folder = kx::FileItem(destination.path());
    const QString name = destination.subFolder(document.textReplacer.get());
    const bool subFolder = !name.isEmpty();
    if (subFolder)
        folder = folder.child(name);
    result.folder = folder;
    // A sub-folder that happens to be the application's folder is no choice
    // of working in place: the release folder then holds the application.
    result.inPlace =
        !subFolder && !folder.isNull() && Tarnkit::sameText(folder.nativePath(), source.parent().nativePath());
    return result;
}

bool inTrash(const QString& path)
{
    const QString real = resolved(path) + QLatin1Char('/');
    if (Tarnkit::containsText(real, QStringLiteral("/.Trashes/")))
        return true;
    const QString trash = resolved(kx::system::folders::userTrash()) + QLatin1Char('/');
    return Tarnkit::startsWithText(real, trash);
}

Refusal check(const Plan& plan, const kx::FileItem& source, const kx::FileItem& document)
{
    Refusal refusal;
    if (plan.folder.isNull() || source.isNull())
        return refusal;
    const QString release = QStringLiteral("The release folder ") + quoted(plan.folder.nativePath());
    if (inTrash(plan.folder.nativePath())) {
        refusal.fault = Fault::InTheTrash;
        refusal.message = release + QStringLiteral(" lies in the Trash.");
        refusal.advice = kTrashAdvice;
        return refusal;
    }
    if (plan.inPlace)
        return refusal;
    const QString folder = resolved(plan.folder.nativePath());
    const QString application = resolved(source.nativePath());

    if (const int level = levelsBelow(folder, application); level >= 0) {
        refusal.fault = level == 0 ? Fault::IsTheApplication : Fault::InsideTheApplication;
        refusal.message = release
                          + (level == 0 ? QStringLiteral(" is the application ") + quoted(source.nativePath())
                                              + QStringLiteral(" itself.")
                                        : QStringLiteral(" lies inside the application ") + quoted(source.nativePath())
                                              + QLatin1Char('.'));
    } else if (levelsBelow(application, folder) >= 0) {
        refusal.fault = Fault::HoldsTheApplication;
        refusal.message = release + QStringLiteral(" holds the application ") + quoted(source.nativePath()) + QLatin1Char('.');
    } else if (!document.isNull() && levelsBelow(resolved(document.nativePath()), folder) >= 0) {
        refusal.fault = Fault::HoldsTheDocument;
        refusal.message =
            release + QStringLiteral(" holds the project document ") + quoted(document.nativePath()) + QLatin1Char('.');
    }
    if (refusal.refused())
        refusal.advice = kAdvice;
    return refusal;
}

QString inPlaceLine(const kx::FileItem& source)
{
    return QStringLiteral("The destination is the application's own folder: ") + quoted(source.nativePath())
           + QStringLiteral(" itself is changed and signed, no copy is made.");
}

} // namespace releaseFolder
