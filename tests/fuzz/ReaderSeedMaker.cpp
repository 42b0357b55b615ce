// Writes the starting inputs of the fuzz targets of the program's own
// formats that the shell, the document and the helper protocol read:
// project documents as the program saves them (with their notes), the
// helper's output as the helper prints it, and delivery-socket messages as a
// second launch sends them, sealed generic-password items and the notary
// service's state. All but the last two (whose salt, key and nonce are
// random) are the same from run to run. The formats
// other tools make (zips, property lists, certificates) come from
// make-reader-seeds.py.
//   fuzz-reader-seed-maker <seed folder>

#include "shared/document/DocumentDictionary.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/protocol/HelperLineFormat.h"

#include "platform/foundation/Number.h"
#include "platform/security/GenericPassword.h"
#include "platform/foundation/String.h"
#include "platform/system/URLDelivery.h"
#include "platform/tools/notary/NotaryService.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace {

// Filled once by main before any seed function runs. writeSeed builds every path from it, so
// nothing may be written earlier.
QString seedRoot;

// Ends the process with exit code 1, so callers need no return or cleanup path after it. std::exit
// does not unwind the stack: destructors of locals in the callers, the temporary folder in main
// among them, do not run.
[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "fuzz-reader-seed-maker: %s\n", qPrintable(what));
    std::exit(1);
}

// An unreadable file ends the run, so callers can use the result without a check. An empty file
// gives an empty array and is no failure.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path);
    return file.readAll();
}

// Puts a seed at <seed root>/<reader>/<name>, one folder per fuzz target. A seed of the same name
// is replaced, so running the tool again refreshes a folder rather than adding to it.
void writeSeed(const QString& reader, const QString& name, const QByteArray& bytes)
{
    const QString folder = seedRoot + u'/' + reader;
    QDir().mkpath(folder);
    QFile file(folder + u'/' + name);
    // The byte count is compared rather than tested for an error, so a partial write ends the run
    // as well as a failed one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write ") + file.fileName());
}

// The settings file of a saved document: a new one, and one with a value in
// every section and bundle contents of both kinds.
void documents(const QString& work)
{
    // Must stay byte for byte what ProjectDocumentFuzz searches for, both newlines included. The
    // target takes what precedes the marker as the settings file and what follows it as the notes;
    // an input without the marker is settings only, and no notes file is written for it.
    const QByteArray notes = QByteArrayLiteral("\n--notes--\n");
    const QByteArray rtf = QByteArrayLiteral("{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 Notes: sign with \\b care\\b0.}");
    {
        const QString package = work + QStringLiteral("/New.kx4");
        const auto document = kestrixDocument::create();
        document->setFile(kx::FileItem(package));
        // A fixed identifier, set before saving, keeps this seed the same on each run. The second
        // document's differs in its last digit.
        document->UUID = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
        QString error;
        if (!document->save(error))
            fail(QStringLiteral("cannot save a new document: ") + error);
        // The seed is read back from the saved package, so it holds exactly the bytes that save
        // produced.
        const QByteArray settings = readFile(package + QStringLiteral("/mainData.plist"));
        writeSeed(QStringLiteral("project-document"), QStringLiteral("new.plist"), settings);
        writeSeed(QStringLiteral("project-document"), QStringLiteral("new-with-notes"), settings + notes + rtf);
    }
    const QString package = work + QStringLiteral("/Full.kx4");
    const auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(package));
    document->UUID = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae8");
    document->infoPlist()->setTextAlways(QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.app"));
    document->entitlements()->setBooleanRule(QStringLiteral("com.apple.security.app-sandbox"), true);
    document->entitlementsDebugging()->setBooleanRule(QStringLiteral("com.apple.security.get-task-allow"), true);
    document->codesigning()->setAdditional(QStringLiteral("--timestamp"));
    // The leading, doubled and trailing spaces are deliberate parts of the value passed in, as are
    // the tab and outer spaces in replaceSDK below.
    document->cleaning()->setLanguagePacksRemoveByCode(QStringLiteral(" de  fr "));
    document->packing()->setNameCleaning(13);
    document->submission()->setAppleAccountID(QStringLiteral("ACCOUNT-1"));
    document->singleFileOptions()->setIdentifierPrefix(QStringLiteral("com.example"));
    document->setChannel(8);
    document->versionNumberFormat = 2;
    document->versionNumberIncludeStage = true;
    document->versionNumberCustomFormat = {QStringLiteral("$1.$2"), QStringLiteral("$3")};
    document->replaceSDK = QStringLiteral(" 1\t10.13 ");
    document->bundleContentsCollapsed.setValue(QStringLiteral("Icons"), true);
    auto modification = Foundation::NSMutableDictionary::createWithCapacity(1);
    modification->value(QStringLiteral("path"), kx::ns::String::make(QStringLiteral("Contents/Resources/x")).get());
    document->bundleModifications->addObject(modification->Handle());
    auto outside = std::make_shared<kxdBundleItem>();
    // An absolute path, in contrast to the relative one of the second item. Neither file is
    // created here; the items are only given the paths.
    outside->setPath(QStringLiteral("/Users/me/Pictures/AppIcon.icns"));
    outside->setOptions(1);
    document->bundleContents()->append(outside);
    auto inside = std::make_shared<kxdBundleItem>();
    // ProjectDocumentFuzz writes a file of this name into the package before it opens the
    // document, so this item refers to something that exists there. Renaming one means renaming
    // the other.
    inside->setPath(QStringLiteral("Extra.txt"));
    inside->setOptions(kxdBundleItem::kInsidePackage);
    inside->setRename(QStringLiteral("Read Me.txt"));
    inside->setDestination(2);
    document->bundleContents()->append(inside);
    QString error;
    if (!document->save(error))
        fail(QStringLiteral("cannot save a document: ") + error);
    const QByteArray settings = readFile(package + QStringLiteral("/mainData.plist"));
    writeSeed(QStringLiteral("project-document"), QStringLiteral("full.plist"), settings);
    writeSeed(QStringLiteral("project-document"), QStringLiteral("full-with-notes"), settings + notes + rtf);
}

// The helper's output: progress lines with awkward names, error and message
// records and the tool chatter between them, one read-size byte first.
void helperOutput()
{
    using namespace helperline;
    QStringList lines;
    // The names carry the characters that a line format separated by tabs and newlines has to
    // protect. "My\tApp" and "My\nApp" hold a real tab and a real newline, while
    // "C:\\back\\slash\\r" ends in a backslash and the letter r, which must not be taken for a
    // carriage return. The closing lines are no records: one mixes a real tab with a written-out
    // \t, one is plain text and one is only spaces.
    lines << progressBeginLine(QStringLiteral("sign"), QStringLiteral("Checking:Signing:Verifying"))
          << taskStartLine(QStringLiteral("sign"), 1)
          << processedFileLine(QStringLiteral("sign"), QStringLiteral("/Apps/My\tApp.app/Contents/MacOS/My\nApp"))
          << processedFileLine(QStringLiteral("sign"), QStringLiteral("C:\\back\\slash\\r"))
          << progressEndLine(QStringLiteral("sign"))
          << errorLine(QStringLiteral("codesign"), QStringLiteral("errSecInternalComponent\nsecond line"))
          << kxErrorObject(-67062, QStringLiteral("codesign.html"), QStringLiteral("Code failed to satisfy\trequirement"),
                           QStringLiteral("Sign again"), QStringLiteral("/Apps/My App.app"))
                 .lineValue()
          << kxMessageObject(QStringLiteral("note"), QStringLiteral("Stripped 2 architectures"), QStringLiteral("/Apps/x"))
                 .lineValue()
          << QStringLiteral("Header\tplain \\t text") << QStringLiteral("a plain line") << QStringLiteral("   ");
    const QByteArray unix = lines.join(u'\n').toUtf8() + '\n';
    // The same lines go out three times, differing in the leading byte and the line ending. This
    // one ends every line with LF, the last included.
    writeSeed(QStringLiteral("helper-lines"), QStringLiteral("run-lf"), QByteArray(1, char(0)) + unix);
    // CRLF between the lines but nothing after the last, so the input stops in an unterminated
    // line.
    writeSeed(QStringLiteral("helper-lines"), QStringLiteral("run-crlf-pieces"),
              QByteArray(1, char(6)) + lines.join(QStringLiteral("\r\n")).toUtf8());
    // Bare CR endings, the last line included. char(255) stores the byte 0xFF whether or not char
    // is signed.
    writeSeed(QStringLiteral("helper-lines"), QStringLiteral("run-cr-whole"),
              QByteArray(1, char(255)) + lines.join(u'\r').toUtf8() + "\r");
}

// Messages of the delivery socket, one read-size byte first.
void deliveries()
{
    using kx::system::delivery::encodeMessage;
    // The percent escapes cover a slash (%2F), a space (%20) and a two-byte UTF-8 letter (%C3%BC
    // is ü), so the first value decodes to /Apps/My App.app.
    writeSeed(QStringLiteral("url-delivery"), QStringLiteral("one-url"),
              QByteArray(1, char(3)) + encodeMessage({QStringLiteral("kx4://continue=%2FApps%2FMy%20App.app&log=%C3%BC")}));
    // The empty string between the two paths gives the message an entry of no length, and the last
    // path has letters outside ASCII.
    writeSeed(QStringLiteral("url-delivery"), QStringLiteral("files"),
              QByteArray(1, char(0)) + encodeMessage({QStringLiteral("/Users/me/My App.kx4"), QString(),
                                                      QStringLiteral("/Users/me/Ünïcode.app")}));
    // Two complete messages back to back in one input, so the reader meets the start of the second
    // right after the end of the first.
    writeSeed(QStringLiteral("url-delivery"), QStringLiteral("two-messages"),
              QByteArray(1, char(200)) + encodeMessage({QStringLiteral("a")}) + encodeMessage({QStringLiteral("b")}));
}

// A generic-password item as the keychain layer seals it (selector 6, see
// KeychainFilesFuzz.cpp).
void passwordItems(const QString& work)
{
    // The keychain is a folder here, despite its file-like name, and has to exist before the item
    // is stored in it.
    const QString folder = work + QStringLiteral("/login.keychain-db");
    QDir().mkpath(folder);
    using kx::security::GenericPassword;
    // Runs only after main has pointed HOME at the temporary home, because sealing uses the key
    // kept there.
    if (GenericPassword::set(folder, {QStringLiteral("svc"), QStringLiteral("other"), QStringLiteral("Label"),
                                      QStringLiteral("a comment")},
                             "sealed password")
        != kx::security::errSecSuccess)
        fail(QStringLiteral("cannot write a generic-password item"));
    // The item's file name is not known here, so it is found by its suffix. Each match is written
    // under the one name "genp"; a further item in the folder would replace the seed of the one
    // before.
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.genp")}, QDir::Files))
        writeSeed(QStringLiteral("keychain-files"), QStringLiteral("genp"),
                  QByteArray(1, char(6)) + readFile(folder + u'/' + name));
}

// The notary service's state as its administration writes it, then with
// submissions in the form the service stores them.
void notaryState(const QString& work)
{
    const QString folder = work + QStringLiteral("/notary");
    kx::notary::NotaryService service(folder);
    // Stops at the first step that fails, with the service's own message, so no seed is made from
    // a half-built state.
    const auto done = [](const kx::Expected<void>& step) {
        if (!step)
            fail(QStringLiteral("cannot set up the notary service: ") + step.error());
    };
    // The provider and the identifier name their account by its Apple ID, so the account is added
    // first.
    done(service.addAccount(QStringLiteral("dev@example.com"), QStringLiteral("A1B2C3D4E5"), "app-specific"));
    done(service.addProvider(QStringLiteral("dev@example.com"), QStringLiteral("Example Ltd"), QStringLiteral("ExampleLtd")));
    done(service.registerIdentifier(QStringLiteral("dev@example.com"), QStringLiteral("com.example.app")));
    done(service.setSetting(QStringLiteral("in-progress-polls"), QStringLiteral("2")));
    // Read while the service object is still alive, which relies on each step above having reached
    // state.json by the time it returned.
    const QByteArray state = readFile(folder + QStringLiteral("/state.json"));
    writeSeed(QStringLiteral("notary-state"), QStringLiteral("accounts.json"), state);
    // The second seed is the first with its submissions entry set directly in the JSON, not
    // submitted through the service, which keeps ids and dates fixed.
    QJsonObject object = QJsonDocument::fromJson(state).object();
    QJsonObject submissions;
    // The poll counts, 3 and 0, lie on either side of the in-progress-polls setting of 2 stored
    // above. Both tuples must deduce to the same type, two C strings and an int, for the braced
    // list to compile.
    for (const auto& [id, judged, polls] : {std::tuple{"2f1c0000-0000-4000-8000-000000000001", "Accepted", 3},
                                            std::tuple{"2f1c0000-0000-4000-8000-000000000002", "Invalid", 0}})
        submissions.insert(QString::fromLatin1(id),
                           QJsonObject{{QStringLiteral("id"), QString::fromLatin1(id)},
                                       {QStringLiteral("name"), QStringLiteral("App.zip")},
                                       {QStringLiteral("sha256"), QString(64, u'a')},
                                       {QStringLiteral("appleId"), QStringLiteral("dev@example.com")},
                                       {QStringLiteral("teamId"), QStringLiteral("A1B2C3D4E5")},
                                       {QStringLiteral("created"), QStringLiteral("2026-06-01T12:00:00.000Z")},
                                       {QStringLiteral("judged"), QString::fromLatin1(judged)},
                                       {QStringLiteral("polls"), polls},
                                       {QStringLiteral("ticketsIssued"), false}});
    object.insert(QStringLiteral("submissions"), submissions);
    writeSeed(QStringLiteral("notary-state"), QStringLiteral("submissions.json"), QJsonDocument(object).toJson());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        fail(QStringLiteral("usage: fuzz-reader-seed-maker <seed folder>"));
    seedRoot = QString::fromLocal8Bit(argv[1]);
    // Removed with its contents when main returns. The seed functions share it, each under names
    // of its own, so their files do not collide.
    QTemporaryDir work;
    if (!work.isValid())
        fail(QStringLiteral("cannot make a work folder"));
    // The keychain's key is kept in the user's own records: a home of its own,
    // never the builder's.
    const QString home = work.path() + QStringLiteral("/home");
    if (!QDir().mkpath(home + QStringLiteral("/Library/Caches")))
        fail(QStringLiteral("cannot make a home folder"));
    // Holds for the whole process, so it has to come before the first keychain call, made in
    // passwordItems.
    qputenv("HOME", QFile::encodeName(home));
    documents(work.path());
    helperOutput();
    deliveries();
    passwordItems(work.path());
    notaryState(work.path());
    return 0;
}
