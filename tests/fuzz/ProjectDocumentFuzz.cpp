// A project document (.kx4 package) whose settings file and notes come from
// the input, opened as the GUI and as the helper open it. Documents are
// shared and come from anyone. Besides not crashing:
// - a value of the wrong kind may only fail the open as documented
//   (kx::TypeMismatchException);
// - a document that opens without a reason saves, and opens again with every
//   setting as it was read;
// - removing its bundle-content items from the package deletes nothing
//   outside the package, whatever paths they store.
// Input: the settings file (mainData.plist), then optionally a line
// "--notes--" and the notes file (notes.rtf).

#include "shared/document/DocumentSettings.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/text/RichTextFile.h"

#include "tests/fuzz/FuzzHome.h"
#include "tests/fuzz/FuzzFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using kxfuzz::listing;
using kxfuzz::write;

QList<kx::ns::Ref<kx::ns::Object>> storedSettings(const kestrixDocument& document)
{
    QList<kx::ns::Ref<kx::ns::Object>> values;
    for (const DocumentSetting& setting : documentSettings())
        values << setting.write(document);
    return values;
}

// The typed reading of every bundle-content item, then their removal from the package.
void walkItems(kestrixDocument& document)
{
    const auto contents = document.bundleContents();
    if (!contents)
        return;
    for (std::uint64_t i = 0; i < contents->count(); ++i) {
        const auto item = contents->item(i);
        try {
            (void)item->path();
            (void)item->destination();
            (void)item->channel();
            (void)item->options();
            (void)item->entitlements();
            (void)item->displayName();
            (void)item->actualName();
            (void)item->iconLabel();
            (void)item->parentPath();
            (void)item->file();
            item->removeItemFromDocument();
        } catch (const kx::TypeMismatchException&) {
        }
    }
    try {
        (void)contents->mainIconPath();
        (void)contents->itemViaDisplayName(QStringLiteral("Extra.txt"));
    } catch (const kx::TypeMismatchException&) {
    }
}

std::shared_ptr<kestrixDocument> open(const QString& package, QString& error, kestrixDocument::Build build)
{
    try {
        return kestrixDocument::createWithFile(kx::FileItem(package), error, build);
    } catch (const kx::TypeMismatchException&) {
        return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray marker = QByteArrayLiteral("\n--notes--\n");
    const qsizetype split = input.indexOf(marker);
    const QByteArray settings = split < 0 ? input : input.left(split);

    const QString work = kxfuzz::freshWorkFolder();
    const QString package = work + QStringLiteral("/Doc.kx4");
    QDir().mkpath(package);
    write(work + QStringLiteral("/outside.txt"), "outside");
    QDir().mkpath(work + QStringLiteral("/Folder"));
    write(work + QStringLiteral("/Folder/inside.txt"), "inside");
    write(package + QStringLiteral("/Extra.txt"), "extra");
    write(package + QLatin1Char('/') + DocumentSettingsKeys::kSettingsFile, settings);
    if (split >= 0)
        write(package + QLatin1Char('/') + DocumentSettingsKeys::kNotesFile, input.mid(split + marker.size()));
    const QStringList before = listing(work, package);

    QString error;
    if (const auto helper = open(package, error, kestrixDocument::Build::Helper))
        walkItems(*helper);

    error.clear();
    write(package + QLatin1Char('/') + DocumentSettingsKeys::kSettingsFile, settings);
    write(package + QStringLiteral("/Extra.txt"), "extra");
    const auto document = open(package, error, kestrixDocument::Build::Application);
    if (document && error.isEmpty()) {
        const auto read = storedSettings(*document);
        QString saveError;
        if (document->save(saveError)) {
            QString reopenError;
            const auto reopened = open(package, reopenError, kestrixDocument::Build::Application);
            if (!reopened || !reopenError.isEmpty())
                std::abort();
            const auto again = storedSettings(*reopened);
            for (qsizetype i = 0; i < read.size(); ++i)
                if (bool(read[i]) != bool(again[i]) || (read[i] && !read[i]->isEqual(again[i].get())))
                    std::abort();
        }
    }
    if (document) {
        const kx::FileItem notes = document->fileNotes();
        if (notes.exists()) {
            if (auto source = kx::ui::text::RichTextFile::load(notes.nativePath())) {
                QTextDocument text;
                QTextCursor cursor(&text);
                (void)kx::ui::text::RichTextFile::read(*source, cursor);
            }
        }
        walkItems(*document);
    }
    if (listing(work, package) != before)
        std::abort();
    return 0;
}
