// Taking over a helper run that a build script started.
#include "app/shell/HelperHandBack.h"

#include "app/shell/AppDataFolder.h"
#include "app/shell/AppOpening.h"
#include "app/shell/ShellWindows.h"

#include "app/document/runs/trashedSource.h"

#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/jobs/workplace.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/RecentDocuments.h"
#include "app/core/kit/WindowRegistry.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/ReleaseFolderCheck.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdPacking.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/PathTexts.h"

#include "platform/ui/windows/Window.h"

#include <QFileInfo>

namespace HelperHandBack {

namespace {

const QString kAutoPackIsDisabled = QStringLiteral(
    "Auto-Pack is disabled, please select \"Auto-Pack\" on the \"Packing\" pane to re-enable.");

// A path from the URL as an item: only absolute paths count (a relative one
// would be taken against whatever folder the program runs in); aliases are
// resolved.
kx::FileItem itemForPath(const QString& path)
{
    // An empty value fails this test too, so it and a relative path such as "build/My.app" both
    // give a null item. Callers test isNull() before they use the result.
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    return kx::FileItem::resolvingAlias(path);
}

} // namespace

// Anything but the three words, empty text included, reads as false: " YES " gives true after
// trimming, "on" and "2" give false. A hand-back with an empty "test" therefore starts its packing
// jobs.
bool readsAsTrue(const QString& text)
{
    const QString value = text.trimmed();
    return value == QStringLiteral("1") || Tarnkit::sameText(value, QStringLiteral("yes"))
           || Tarnkit::sameText(value, QStringLiteral("true"));
}

// "useDocument" decides alone when it is given: its item is returned without a look at whether the
// file exists, and a relative path gives a null item rather than falling back to the lookup by
// application. That lookup returns only a document that exists.
kx::FileItem documentForHandBack(const URLValueTable& values)
{
    const QString documentPath = values.value(QStringLiteral("useDocument"));
    if (!documentPath.isEmpty())
        return itemForPath(documentPath);
    const kx::FileItem item = itemForPath(values.value(QStringLiteral("continue")));
    if (item.isNull() || !item.exists())
        return {};
    QString ignored;
    const std::shared_ptr<TWSourceApplication> application = TWSourceApplication::createWithFile(item, ignored);
    if (!application || application->identifier().isEmpty())
        return {};
    const kx::FileItem document = AppDataFolder::documentForApplication(*application, ignored, false);
    return !document.isNull() && document.exists() ? document : kx::FileItem();
}

// Everything that can refuse the run comes first: the application, its place, its reading, then
// the document and its window. From the first log line on there is no failing return, so a new
// check that may return false belongs above that point.
bool continueProcessingFromHelper(const URLValueTable& values, QString& errorText, Origin origin)
{
    const QString continuePath = values.value(QStringLiteral("continue"));
    const QString documentPath = values.value(QStringLiteral("useDocument"));
    const QString originalPath = values.value(QStringLiteral("originalApp"));
    // Text that is not a number, empty text included, converts to 0, and the run goes on with
    // channel 0.
    const qint64 channel = values.value(QStringLiteral("channel")).toLongLong();

    const kx::FileItem item = itemForPath(continuePath);
    if (item.isNull() || !item.exists()) {
        errorText = QStringLiteral("Can not find a file at ") + continuePath;
        return false;
    }
    // Archives made beside it would go when the Trash is emptied, and the
    // release outside it would stay as it was.
    if (releaseFolder::inTrash(item.nativePath())) {
        errorText = QStringLiteral("The application at ") + continuePath
                    + QStringLiteral(" lies in the Trash; nothing is packed or submitted from there.");
        return false;
    }
    // The application is read before any window is looked up or made, so an unreadable one leaves
    // no window behind. The same object later supplies the record's identifier and version and
    // goes to the packing jobs.
    QString readError;
    const std::shared_ptr<TWSourceApplication> application = TWSourceApplication::createWithFile(item, readError);
    if (!application) {
        errorText = QStringLiteral("Unable to open the application \"") + item.displayName() + QStringLiteral("\" error: \"")
                    + readError + QStringLiteral("\".");
        return false;
    }

    std::shared_ptr<ShellDocumentWindow> window;
    QString sourceWord;
    if (!documentPath.isEmpty()) {
        sourceWord = QStringLiteral("helper");
        const kx::FileItem documentFile = itemForPath(documentPath);
        if (documentFile.isNull() || !documentFile.exists()) {
            errorText = QStringLiteral("Can not find the document file at \"") + documentPath + QStringLiteral("\".");
            return false;
        }
        // A window already open on the file is reused, with the settings it holds now rather than
        // those on disk. documentWindowFor gives null for a window that is not a document window,
        // and then a new one is made below.
        if (kx::ui::Window* open = Tarnkit::findWindowForFile(documentFile))
            window = ShellWindows::documentWindowFor(open);
        if (!window) {
            QString documentError;
            const std::shared_ptr<kestrixDocument> document = kestrixDocument::createWithFile(documentFile, documentError);
            if (!document) {
                errorText = QStringLiteral("Unable to open the document \"") + documentFile.displayName()
                            + QStringLiteral("\", error: \"") + documentError + QStringLiteral("\".");
                return false;
            }
            const auto& make = WindowRegistry::instance().document.make;
            if (!make) {
                errorText = QStringLiteral("No document window is available.");
                return false;
            }
            window = make();
            ShellWindows::adopt(window);
            window->setDocument(document);
            const kx::ns::Handle native = Tarnkit::NSDocumentCreateFromFolderItem(&documentFile);
            Tarnkit::NSDocument(window->window(), native);
            window->updateWindowTitle();
            Tarnkit::NSDocumentAddToRecentItems(native);
        }
    } else {
        sourceWord = QStringLiteral("identifier");
        window = AppOpening::scriptEditorForApplication(item, errorText, false);
        if (!window)
            return false;
    }

    window->logInsert(values.value(QStringLiteral("log")));
    window->buildPage(5);
    // Old rows go only when the setting allows it and the window is idle; while it is busy they
    // stay, and the new header and row join them.
    if (!workplace::dontClearProgress() && !window->isBusy())
        window->deleteAllProgress();
    window->progressAddHeader(kestrixDocument::channelDisplayName(channel));
    const std::shared_ptr<kestrixDocument> document = window->document();
    const QString documentFilePath = document ? document->file().nativePath() : QString();
    window->logAppend(QStringLiteral("document via: ") + sourceWord + QStringLiteral(" path: ")
                      + Tarnkit::shortpath(documentFilePath));

    // A record of a wrap already done: no current job, task completed. The list, the packing jobs
    // and removeProgressRow all get this same pointer, so the row can be taken out again after the
    // jobs were given the record.
    auto record = std::make_shared<kxdProgressItem>();
    record->identifier = item.name();
    record->bundleIdentifier = application->identifier();
    record->bundleVersion = application->version();
    record->bundleArchitecture = application->CPUArchitectures();
    record->channel = quint64(channel);
    record->setCurrentJob(kxdProgressItem::none);
    record->setCurrentTask(kxdProgressItem::completed);
    record->setFilePath(item.nativePath());
    record->updateFileInfo();
    window->insertProgressRow(1, record);

    // Three cases: an unvouched run sets no source; a helper run with "originalApp" sets that
    // application, so continue=/Out/My.app with originalApp=/Src/My.app normally makes /Src/My.app
    // the source; a helper run without it sets the application at "continue" itself.
    if (origin == Origin::unvouched) {
        window->logAppend(QStringLiteral("The source application stays as it was: this run was not handed back by a "
                                         "Kestrix helper run."));
    } else if (!originalPath.isEmpty()) {
        QString sourceError;
        const kx::FileItem original = itemForPath(originalPath);
        std::shared_ptr<TWSourceApplication> source;
        if (!original.isNull())
            source = TWSourceApplication::createWithPath(original.nativePath(), sourceError);
        // An original in the Trash never becomes the source: the document's
        // own place says which application is its source now.
        const trashedSource::Outcome trashed =
            document ? trashedSource::resolveHanded(*document, source) : trashedSource::Outcome{};
        if (trashed.kind == trashedSource::Outcome::Kind::Replaced) {
            window->logAppend(trashed.message + u'.');
            window->addProgressCaution(trashed.message + u'.', QString());
            source = trashed.replacement;
        } else if (trashed.kind == trashedSource::Outcome::Kind::Stops) {
            window->logAppend(trashed.message + QStringLiteral(" The source application stays as it was."));
            window->addProgressCaution(trashed.message, QStringLiteral("The source application stays as it was."));
            // With a null source the setting below is skipped, but the run goes on: packing still
            // works on the application at "continue".
            source.reset();
        }
        if (source) {
            window->logAppend(QStringLiteral("Set source application to ") + Tarnkit::shortpath(source->file().nativePath()));
            window->setSourceApp(source, false, true);
        }
    } else {
        window->logAppend(QStringLiteral("Set source application to ") + Tarnkit::shortpath(item.nativePath()));
        window->setSourceApp(application, false, true);
    }

    const QString packPack = values.value(QStringLiteral("packPack"));
    const std::shared_ptr<kxdPacking> packing = document ? document->packing() : nullptr;
    if (packing && packing->packTheApp()) {
        // Any text in "packPack" counts, even "0", since only emptiness is tested. With Auto-Pack
        // disabled and no packPack the list gets the message and no jobs; with packPack the jobs
        // are made all the same. A document whose packTheApp is off gets neither.
        if (packing->autoPackDisabled() && packPack.isEmpty()) {
            window->addProgressMessage(kAutoPackIsDisabled);
        } else {
            if (!packPack.isEmpty())
                window->logAppend(QStringLiteral("packPack"), packPack, -1);
            // test=yes makes the second argument false, so the jobs are made without starting; an
            // empty "test" makes it true. The application passed is the one read from "continue",
            // not the source set above.
            window->addPackingItemsToProgressWithProgressItem(record, !readsAsTrue(values.value(QStringLiteral("test"))),
                                                              application, -1);
        }
    }
    // The finished row stands for a wrap a helper run did. A run that no
    // helper vouched for was not wrapped by this program as far as it knows:
    // its record only feeds the packing jobs, and the list says so instead.
    if (!packPack.isEmpty() || origin == Origin::unvouched)
        window->removeProgressRow(record);
    if (origin == Origin::unvouched)
        window->addProgressCaution(QStringLiteral("\"") + item.name() + QStringLiteral("\" was not wrapped by Kestrix"),
                                   QStringLiteral("The request to continue came without the token of a Kestrix helper "
                                                  "run, so nothing here vouches for how it was wrapped and signed. Any "
                                                  "packing starts from the application as it is at ")
                                       + Tarnkit::shortpath(item.nativePath()) + u'.');

    // Shown last, once the log, the rows and the source application are in place.
    window->window().Show();
    return true;
}

} // namespace HelperHandBack
