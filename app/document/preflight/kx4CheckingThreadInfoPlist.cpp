// The row "info.plist": the application's Info.plist with the document's
// overrides and version settings merged in, as the wrap will write it. The
// result stays in bundlePlist for the later rows; the key rules, the exported
// types and the document types are tested on it.
#include "app/document/preflight/kx4CheckingThread.h"

#include "app/document/preflight/InfoPlistText.h"

#include "app/core/services/sharedStrings.h"

#include "shared/bundle/MachO2020.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/bundle/machoSlice.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/BinaryStream.h"
#include "platform/core/LocalizedText.h"
#include "platform/core/RuntimeException.h"

namespace {

const QString kInfoPlistFunction = QStringLiteral("kx4CheckingThread.checkInfoPlist");
const QString kMinimumSystem = QStringLiteral("LSMinimumSystemVersion");

constexpr quint32 kSegment = 0x1;
constexpr quint32 kSegment64 = 0x19;

constexpr kx::LocalizedText kBlankEntry{"kx4CheckingThread.kErrorBlankPlistEntry",
                                        "\"<key/>\" is blank and should be removed"};
constexpr kx::LocalizedText kExplainBlankEntry{
    "kx4CheckingThread.kExplainBlankPlistEntry",
    "Select \"Information Property List\" from the \"Edit\" menu, and remove the key."};

QString errorText(const kx::ns::Ref<kx::ns::Error>& error)
{
    return error ? error->localizedDescription() : QString();
}

void setText(Foundation::NSMutableDictionary& dictionary, const QString& key, const QString& value)
{
    dictionary.value(key, Foundation::NSString(value).get());
}

// The text of the last "__TEXT,__info_plist" section of any slice: a
// universal file is judged by the plist its last slice carries.
QString embeddedPlist(MachO2020& file)
{
    QString text;
    for (const std::shared_ptr<machoSlice>& slice : file.slices) {
        for (const machoSlice::loadcommand& command : slice->loadCommands()) {
            if ((command.cmd != kSegment64 && command.cmd != kSegment) || slice->segmentName(command) != "__TEXT")
                continue;
            for (const machoSlice::section_64& section : slice->sgementCommandsForLoadCommand(command))
                if (section.sectname == QLatin1String("__info_plist"))
                    text = QString::fromUtf8(slice->extractRAWData(section).toByteArray());
        }
    }
    return text;
}

} // namespace

QString kx4CheckingThread::kErrorBlankPlistEntry(const QString& language)
{
    return kBlankEntry.text(language);
}

QString kx4CheckingThread::kExplainBlankPlistEntry(const QString& language)
{
    return kExplainBlankEntry.text(language);
}

bool kx4CheckingThread::infoPlistBytes(QByteArray& bytes)
{
    const std::shared_ptr<kestrixDocument> checked = document();
    if (!checked || !checked->sourceApp)
        throw kx::NilObjectException(QStringLiteral("checkInfoPlist: the document has no source application"));
    DocumentSourceApplication& source = *checked->sourceApp;

    if (source.isAppBundle()) {
        // Without a Contents folder there is no item: reported as missing.
        const kx::FileItem info =
            contentsFolder.isNull() ? kx::FileItem() : contentsFolder.childIgnoringCase(QStringLiteral("Info.plist"));
        if (!validateFolderItem(info, false, QStringLiteral("Info.plist"), true, QStringLiteral("Contents")))
            return false;
        try {
            kx::BinaryStream stream = kx::BinaryStream::open(info);
            bytes = stream.read(stream.length());
            stream.close();
        } catch (const kx::IOException& failure) {
            addError(QStringLiteral("Unable to read the \"Info.plist\""), QString::number(failure.errorNumber()),
                     FindingLevel::stop, kInfoPlistFunction);
            return false;
        }
        return true;
    }

    // A folder that holds an executable carries the plist in that executable.
    kx::FileItem file = source.file();
    if (source.type() == DocumentSourceApplication::executableFolder)
        if (auto* application = dynamic_cast<TWSourceApplication*>(&source))
            file = application->executableFile();
    const QString name = file.isNull() ? QString() : file.name();
    QString reason;
    const std::shared_ptr<MachO2020> executable = file.isNull() ? nullptr : MachO2020::createWithFile(file, reason);
    if (!executable) {
        addError(QStringLiteral("Unable to open the file \"") + name + QStringLiteral("\" to try to extract the plist."),
                 QString(), FindingLevel::caution, kInfoPlistFunction);
        return false;
    }
    const QString text = embeddedPlist(*executable);
    if (infoPlistText::isBlank(text)) {
        executableWithoutInfoPlist = true;
        addError(name + QStringLiteral(" doesn't contain a plist"), QString(), FindingLevel::note, kInfoPlistFunction);
        return false;
    }
    bytes = text.toUtf8();
    return true;
}

void kx4CheckingThread::checkInfoPlist()
{
    QByteArray bytes;
    if (!infoPlistBytes(bytes))
        return;
    if (bytes.startsWith("bplist"))
        addError(QStringLiteral("The plist file should be in the XML based format."),
                 QStringLiteral("Will be auto converted to XML on wrap."), FindingLevel::note, kInfoPlistFunction);

    kx::ns::Ref<kx::ns::Error> error;
    const kx::ns::Ref<kx::ns::Object> parsed =
        Foundation::NSDictionaryFromString(bytes, true, Foundation::NSPropertyListXMLFormat_v1_0, error);
    // A property list whose root is no dictionary is no Info.plist either.
    if (!infoPlistText::dictionary(parsed.get())) {
        addError(QStringLiteral("Unable to read the \"Info.plist\""),
                 QStringLiteral("Error: \"") + errorText(error) + QStringLiteral("\"."), FindingLevel::stop,
                 kInfoPlistFunction);
        return;
    }
    bundlePlist = std::make_shared<Foundation::NSMutableDictionary>(parsed.get(), true);
    const QString ownMinimumSystem = infoPlistText::text(bundlePlist.get(), kMinimumSystem);

    // The overrides as the wrap applies them: tokens filled with values
    // encoded for XML, so what is checked is what will be written (a value
    // holding "&" or markup stays one value).
    const std::shared_ptr<kestrixDocument> checked = document();
    const std::shared_ptr<dynamicTextReplacement> replacer = checked->textReplacer;
    std::shared_ptr<Foundation::NSMutableDictionary> overrides = checked->infoPlist();
    if (overrides) {
        error = nullptr;
        const kx::MemoryBlock serialised =
            Foundation::NSDictionaryToString(overrides->Handle(), Foundation::NSPropertyListXMLFormat_v1_0, error);
        if (!serialised) {
            addError(QStringLiteral("Unable to process the \"Info.plist\""), errorText(error), FindingLevel::stop,
                     kInfoPlistFunction);
            return;
        }
        const QString xml = QString::fromUtf8(serialised.toByteArray());
        if (replacer && replacer->needsReplacing(xml)) {
            error = nullptr;
            const kx::ns::Ref<kx::ns::Object> replaced = Foundation::NSDictionaryFromString(
                replacer->replaceWithXMLEncoding(xml), true, Foundation::NSPropertyListXMLFormat_v1_0, error);
            if (error || !infoPlistText::dictionary(replaced.get())) {
                addError(QStringLiteral("Unable to process the \"Info.plist\""), errorText(error), FindingLevel::stop,
                         kInfoPlistFunction);
                return;
            }
            overrides = std::make_shared<Foundation::NSMutableDictionary>(replaced.get(), true);
        }

        // Last key first, as the wrap removes them.
        const kx::ns::Dictionary* entries = infoPlistText::dictionary(overrides.get());
        const QStringList keys = entries ? entries->keys() : QStringList();
        for (qsizetype i = keys.size() - 1; i >= 0; --i) {
            const auto* value = dynamic_cast<const kx::ns::String*>(entries->borrowObjectForKey(keys[i]));
            if (value && infoPlistText::isBlank(value->value()))
                addError(kErrorBlankPlistEntry().replace(QStringLiteral("<key/>"), keys[i]), kExplainBlankPlistEntry(),
                         FindingLevel::stop, kInfoPlistFunction);
        }
        bundlePlist->mergeIn(overrides.get());
    }

    const QString minimumSystem = infoPlistText::text(bundlePlist.get(), kMinimumSystem);
    if (infoPlistText::isBlank(minimumSystem) || Tarnkit::sameText(minimumSystem, sharedStrings::kCaptionDoNotChange()))
        setText(*bundlePlist, kMinimumSystem, ownMinimumSystem);

    if (replacer) {
        const auto [shortVersion, build] = replacer->versionStrings();
        if (!infoPlistText::isBlank(shortVersion))
            setText(*bundlePlist, QStringLiteral("CFBundleShortVersionString"), shortVersion);
        if (!infoPlistText::isBlank(build))
            setText(*bundlePlist, QStringLiteral("CFBundleVersion"), build);
    }

    checkInfoPlistRules();

    kx::Dictionary exportedTypes;
    if (bundlePlist->hasKey(QStringLiteral("UTExportedTypeDeclarations")))
        checkInfoPlist_exportedUTIs(exportedTypes);
    if (bundlePlist->hasKey(QStringLiteral("CFBundleDocumentTypes")))
        checkInfoPlist_docTypes(exportedTypes);
}
