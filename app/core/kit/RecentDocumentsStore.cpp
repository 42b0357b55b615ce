/*
 * Keeps the shared document controller's recent paths from one run to the next, in a sealed XML
 * property list in the program's support folder. install() wraps two of the controller's methods,
 * adds a third, and then has load() fill the controller from the file. From then on a wrapped call
 * that changes the list ends in save(), so callers do no saving of their own. A static flag, set
 * by load(), keeps the wrappers and install() from loading a second time. Failures to read or
 * write are logged, not thrown, and the program goes on with the list in memory.
 */
#include "app/core/kit/RecentDocumentsStore.h"

#include "shared/kit/ApplicationFolders.h"
#include "platform/system/StateRoot.h"
#include "shared/kit/Log.h"
#include "shared/kit/SealedOwnFile.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/core/BeneathRoot.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"
#include "platform/ui/appkit/NSDocumentController.h"


namespace Tarnkit::RecentDocumentsStore {

namespace {

using Controller = kx::ui::appkit::NSDocumentController;

bool& loaded()
{
    static bool done = false;
    return done;
}

// Runs the controller's own method, then keeps what it left.
void keepAfter(const char* selector)
{
    const kx::ns::Class* cls = Controller::objectClass();
    // The present implementation is fetched before it is replaced and captured by value, so the
    // wrapper can still call it. A selector the class does not have is left alone.
    const kx::ns::Implementation own = cls->methodImplementation(selector);
    if (!own)
        return;
    cls->replaceMethod(selector, [own](kx::ns::Handle self, const QByteArray& sel, const QVariantList& arguments) {
        // Loading has to come before the call: done afterwards, it would replace the list the call
        // had just changed.
        if (!loaded())
            load();
        const QStringList before = Controller::shared()->recentDocumentPaths();
        const QVariant answer = own(self, sel, arguments);
        // The comparison covers order as well as content, so a document that only moves to another
        // place is saved too, while a call that changes nothing writes nothing.
        if (Controller::shared()->recentDocumentPaths() != before)
            save();
        return answer;
    });
}

} // namespace

const QString kFileName = QStringLiteral("RecentDocuments.plist");

QString filePath()
{
    // Without a home folder there is no store; the list then lives for the run only.
    const auto folder = kx::system::StateRoot::open(kx::system::StatePlace::ProgramSupport);
    if (!folder)
        return {};
    return folder->path() + QLatin1Char('/') + kFileName;
}

// read() and save() must pass the same kind, since one checks the seal the other makes.
constexpr char kSealKind[] = "recent-documents";

// Read beneath the held folder, only as the user's own file, never through a
// link at its name, and only while the seal a run of this user's wrote beside
// it holds: a list planted there names no document.
QStringList read()
{
    const auto folder = kx::system::StateRoot::open(kx::system::StatePlace::ProgramSupport);
    if (!folder)
        return {};
    const QString path = folder->path() + QLatin1Char('/') + kFileName;
    bool missing = false;
    const kx::Expected<QByteArray> bytes = Tarnkit::SealedOwnFile::readSealed(folder->descriptor(), kFileName, kSealKind, &missing);
    if (!bytes) {
        // A missing file is normal, as on a first run, and stays silent; other failures are
        // logged. Both give an empty list.
        if (!missing)
            log(QStringLiteral("Tarnkit.RecentDocumentsStore didn't follow \"") + path + QStringLiteral("\": ") + bytes.error());
        return {};
    }
    const auto read = kx::ns::PropertyListSerialization::propertyListWithData(*bytes);
    // Null both when the bytes do not parse and when the top object is no array; the message below
    // tells the two apart.
    const auto* list = read ? dynamic_cast<const kx::ns::Array*>(read->get()) : nullptr;
    if (!list) {
        log(QStringLiteral("Tarnkit.RecentDocumentsStore couldn't read \"") + path + QStringLiteral("\": ")
            + (read ? QStringLiteral("it holds no list") : read.error()->localizedDescription()));
        return {};
    }
    QStringList paths;
    for (const kx::ns::Ref<kx::ns::Object>& entry : list->objects()) {
        const auto* text = dynamic_cast<const kx::ns::String*>(entry.get());
        // Only absolute paths name documents; a repeated one counts once.
        if (text && text->value().startsWith(QLatin1Char('/')) && !paths.contains(text->value()))
            paths.append(text->value());
    }
    // The limit is applied after the filter, so entries dropped above take no place from good
    // ones. The first paths in the file are the ones kept.
    return paths.mid(0, Controller::kMaximumRecentDocumentCount);
}

void load()
{
    // Set even when read() comes back empty, so a later wrapped call does not load again and wipe
    // out what this run has noted.
    loaded() = true;
    Controller::shared()->setRecentDocumentPaths(read());
}

void save()
{
    const auto folder = kx::system::StateRoot::open(kx::system::StatePlace::ProgramSupport);
    if (!folder)
        return;
    QList<kx::ns::Ref<kx::ns::Object>> entries;
    for (const QString& document : Controller::shared()->recentDocumentPaths())
        entries.append(kx::ns::String::make(document));
    const auto bytes = kx::ns::PropertyListSerialization::dataWithPropertyList(kx::ns::Array::make(entries).get(),
                                                                              kx::ns::PropertyListFormat::XML);
    // A new file renamed over the old one: a link at its name is replaced.
    const QString path = folder->path() + QLatin1Char('/') + kFileName;
    if (!bytes) {
        log(QStringLiteral("Tarnkit.RecentDocumentsStore couldn't write \"") + path + QStringLiteral("\": ")
            + bytes.error()->localizedDescription());
        return;
    }
    // Mode 0600 lets only the owner read and write the file.
    auto written = kx::BeneathRoot::replaceFileIn(folder->descriptor(), kFileName, *bytes, 0600);
    // The seal covers the very bytes just written and is made only once the file is in place. An
    // error of either step ends in the log line below.
    if (written)
        written = Tarnkit::SealedOwnFile::sealWritten(folder->descriptor(), kFileName, kSealKind, *bytes);
    if (!written)
        log(QStringLiteral("Tarnkit.RecentDocumentsStore couldn't write \"") + path + QStringLiteral("\": ") + written.error());
}

void install()
{
    // The static's initialiser runs once, however often install() is called; a second run would
    // wrap the wrappers.
    static const bool installed = [] {
        // The controller's messages come first, because keepAfter() passes over a selector it
        // cannot find and that method would then never save.
        kx::ui::appkit::installDocumentControllerMessages();
        keepAfter("noteNewRecentDocumentURL:");
        keepAfter("clearRecentDocuments:");
        // The document form notes the document's file URL.
        Controller::objectClass()->addMethod("noteNewRecentDocument:",
            [](kx::ns::Handle self, const QByteArray&, const QVariantList& arguments) -> QVariant {
                const kx::ns::Handle document = kx::ns::handleFromValue(arguments.value(0));
                const QVariant url = kx::ns::sendMessage(document, "fileURL");
                // A document without a file URL is not noted. Otherwise the URL goes through the
                // wrapped method, which does the saving, so this one needs no wrapper.
                if (kx::ns::objectFromValue(url))
                    kx::ns::sendMessage(self, "noteNewRecentDocumentURL:", {url});
                return {};
            }, "v@:@");
        return true;
    }();
    (void)installed;
    // Outside the static block, because a wrapped call may already have loaded the list.
    if (!loaded())
        load();
}

} // namespace Tarnkit::RecentDocumentsStore
