/*
 * Decides whether a run keeps its source application, takes another in its place or stops. Both
 * resolve functions hand back a default Outcome, kind Stays, unless the file at hand lies in the
 * Trash. In that case recordedPlace supplies a path outside the Trash, or an empty one, and
 * fromTrash turns it into Replaced or Stops with the text to show. The document is only read; a
 * replacement travels back inside the Outcome.
 */
#include "app/document/runs/trashedSource.h"

#include "app/core/kit/DocumentShellServices.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/ReleaseFolderCheck.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/PathTexts.h"

#include <QFileInfo>

namespace trashedSource {

namespace {

QString lastSourcesLinkTarget(const kestrixDocument& document)
{
    const DocumentShellServices& shell = DocumentShellServices::instance();
    const kx::FileItem folder = shell.dataLastSourcesFolder ? shell.dataLastSourcesFolder() : kx::FileItem();
    // The UUID serves as the name of one entry in the folder, so a value such as "a/b", which
    // would reach into a subfolder, counts as no link.
    if (folder.isNull() || document.UUID.isEmpty() || document.UUID.contains(QLatin1Char('/')))
        return {};
    const QFileInfo link(folder.child(document.UUID).nativePath());
    // A link whose target is gone still gives its path; fromTrash tests for existence later.
    return link.isSymLink() ? link.symLinkTarget() : QString();
}

Outcome fromTrash(const QString& trashedPath, const QString& recorded)
{
    Outcome outcome;
    // The recorded name is preferred because an item can be renamed on its way into the Trash:
    // recorded "Foo.app", trashed as "Foo 2.app", is reported as "Foo.app".
    const QString name = QFileInfo(recorded.isEmpty() ? trashedPath : recorded).fileName();
    // Stops and its advice are set first so that both early returns carry them; success below must
    // overwrite the kind and clear the advice.
    outcome.kind = Outcome::Kind::Stops;
    outcome.advice = QStringLiteral("Put the application back, or drop the one to wrap on the window.");
    if (recorded.isEmpty() || !QFileInfo::exists(recorded)) {
        outcome.message = name + QStringLiteral(" was moved to the Trash")
                          + (recorded.isEmpty() ? QString()
                                                : QStringLiteral(", and no application stands at ") + Tarnkit::shortpath(recorded))
                          + QLatin1Char('.');
        return outcome;
    }
    QString error;
    const std::shared_ptr<TWSourceApplication> found = TWSourceApplication::createWithFile(kx::FileItem(recorded), error);
    if (!found) {
        outcome.message = name + QStringLiteral(" was moved to the Trash, and the item now at ") + Tarnkit::shortpath(recorded)
                          + QStringLiteral(" cannot be used: ") + error;
        return outcome;
    }
    outcome.kind = Outcome::Kind::Replaced;
    outcome.replacement = found;
    outcome.advice.clear();
    outcome.message =
        name + QStringLiteral(" was moved to the Trash; the one now at ") + Tarnkit::shortpath(recorded) + QStringLiteral(" is used");
    return outcome;
}

} // namespace

QString recordedPlace(const kestrixDocument& document, const DocumentSourceApplication& source)
{
    // The link may have been renewed to the trashed item itself (a restored
    // window takes its source as it finds it); the place it was given at
    // then still tells where the document's application belongs.
    const auto* application = dynamic_cast<const TWSourceApplication*>(&source);
    // The link wins over the given path, and a source of another class has only the link to go by.
    for (const QString& place : {lastSourcesLinkTarget(document), application ? application->givenPath() : QString()})
        if (!place.isEmpty() && !releaseFolder::inTrash(place))
            return place;
    return {};
}

Outcome resolve(const kestrixDocument& document)
{
    const std::shared_ptr<DocumentSourceApplication> source = document.sourceApp;
    if (!source || source->file().isNull() || !releaseFolder::inTrash(source->file().nativePath()))
        return {};
    return fromTrash(source->file().nativePath(), recordedPlace(document, *source));
}

Outcome resolveHanded(const kestrixDocument& document, const std::shared_ptr<TWSourceApplication>& handed)
{
    if (!handed || handed->file().isNull() || !releaseFolder::inTrash(handed->file().nativePath()))
        return {};
    const std::shared_ptr<DocumentSourceApplication> source = document.sourceApp;
    // With no source in the document, no place is looked up, so a trashed application handed in
    // ends in Stops.
    return fromTrash(handed->file().nativePath(), source ? recordedPlace(document, *source) : QString());
}

} // namespace trashedSource
