// The rules the effective Info.plist must pass: the keys a distributable
// application needs, what the App Store asks for, and the bundle identifier's
// form. Each rule reports what it finds and none ends the row.
#include "app/document/preflight/kx4CheckingThread.h"

#include "app/document/preflight/InfoPlistText.h"

#include "shared/bridge/FoundationStructures.h"
#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/RuntimeException.h"


namespace {

const QString kInfoPlistRulesFunction = QStringLiteral("kx4CheckingThread.checkInfoPlist");
// U+F8FF, the platform's own mark in its system font, stands before the store's name.
const QString kAppStore = QChar(0xF8FF) + QStringLiteral(" App Store");

bool isIdentifierCharacter(char32_t character)
{
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z')
           || (character >= '0' && character <= '9') || character == '.' || character == '-';
}

} // namespace

void kx4CheckingThread::checkInfoPlistRules()
{
    if (!bundlePlist)
        throw kx::NilObjectException(QStringLiteral("checkInfoPlist: no Info.plist to test"));
    const Foundation::NSMutableDictionary& plist = *bundlePlist;
    const auto text = [&plist](const QString& key) { return infoPlistText::text(&plist, key); };
    const auto blank = [&text](const QString& key) { return infoPlistText::isBlank(text(key)); };

    const std::pair<const char*, const char*> versionFields[] = {
        {"LSMinimumSystemVersion", "Minimum macOS Version"},
        {"CFBundleShortVersionString", "Short String Version"},
        {"CFBundleVersion", "Version"},
    };
    for (const auto& [key, label] : versionFields)
        if (blank(QString::fromLatin1(key)))
            addError(QStringLiteral("Please fill out \"") + QString::fromLatin1(label)
                         + QStringLiteral("\" on the \"General\" Page."),
                     QString(), FindingLevel::caution, kInfoPlistRulesFunction);

    for (const char* key : {"CFBundleInfoDictionaryVersion", "CFBundleName", "CFBundleIconFile", "CFBundleExecutable",
                            "CFBundleDevelopmentRegion", "LSMinimumSystemVersion"})
        if (blank(QString::fromLatin1(key)))
            addError(QStringLiteral("Information Property List is missing \"") + QString::fromLatin1(key)
                         + QStringLiteral("\"."),
                     QString(), FindingLevel::caution, kInfoPlistRulesFunction);

    if (!plist.hasKey(QStringLiteral("CFBundleDocumentTypes")))
        addError(QStringLiteral("There are no documents associated with this application."),
                 QStringLiteral("If this is intentional, you can ignore this message, otherwise use the development "
                                "tool to add some file types."),
                 FindingLevel::note, kInfoPlistRulesFunction);

    const std::shared_ptr<kestrixDocument> checked = document();
    const kx::FileItem sourceFile = checked && checked->sourceApp ? checked->sourceApp->file() : kx::FileItem();
    if (!sourceFile.isNull() && Tarnkit::sameText(Tarnkit::nameExtension(sourceFile), QStringLiteral("app"))
        && !Tarnkit::sameText(text(QStringLiteral("CFBundlePackageType")), QStringLiteral("APPL")))
        addError(QStringLiteral("CFBundlePackageType should be \"APPL\"."),
                 QStringLiteral("Kestrix will auto update this value on wrapping."), FindingLevel::note,
                 kInfoPlistRulesFunction);

    if (checkForAppStoreIssues) {
        const QString minimumSystem = text(QStringLiteral("LSMinimumSystemVersion"));
        if (!Foundation::NSOperatingSystemIsAtLeastVersion(Foundation::NSMakeOperatingSystemVersionFromString(minimumSystem),
                                                           10, 6, 6))
            addError(QStringLiteral("Minimum OS version must be greater than macOS 10.6.6 and not \"") + minimumSystem
                         + QStringLiteral("\"."),
                     QString(), FindingLevel::appStore, kInfoPlistRulesFunction);
        if (blank(QStringLiteral("LSApplicationCategoryType")))
            addError(QStringLiteral("Application Category required for the ") + kAppStore,
                     QStringLiteral("Please enter on the General Page"), FindingLevel::appStore,
                     kInfoPlistRulesFunction);
        if (blank(QStringLiteral("NSHumanReadableCopyright")))
            addError(QStringLiteral("Copyright required for the ") + kAppStore,
                     QStringLiteral("Please enter on the General Page"), FindingLevel::appStore,
                     kInfoPlistRulesFunction);
    }

    const QString identifier = text(QStringLiteral("CFBundleIdentifier"));
    if (identifier.isEmpty()) {
        addError(QStringLiteral("Bundle Identifier cannot be blank"), QString(), FindingLevel::stop,
                 kInfoPlistRulesFunction);
        return;
    }
    QString invalid;
    // By characters: one outside the basic plane is collected whole.
    for (const uint code : identifier.toUcs4()) {
        const char32_t character = code;
        if (!isIdentifierCharacter(character))
            invalid += QString::fromUcs4(&character, 1);
    }
    if (!invalid.isEmpty())
        addError(QStringLiteral("Bundle Identifier \"") + identifier + QStringLiteral("\" contains invalid characters \"")
                     + invalid + QStringLiteral("\"."),
                 QString(), FindingLevel::caution, kInfoPlistRulesFunction);
    for (const QString& segment : identifier.split(QLatin1Char('.'))) {
        if (infoPlistText::isBlank(segment)) {
            addError(QStringLiteral("Bundle Identifier \"") + identifier + QStringLiteral("\" contains a blank segment."),
                     QString(), FindingLevel::caution, kInfoPlistRulesFunction);
            break;
        }
    }
}
