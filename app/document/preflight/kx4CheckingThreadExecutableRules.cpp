// The rules the executables check applies to the Mach-O files it walks: the
// main executable's architectures against the channel's, every kept slice's
// alignment, architecture, load commands and minimum system against the
// Info.plist, and each file's architectures against the main executable's.
#include "app/document/preflight/ExecutableRules.h"
#include "app/document/preflight/InfoPlistText.h"

#include "shared/bridge/FoundationStructures.h"
#include "shared/bundle/MachO2020.h"
#include "shared/bundle/machoSlice.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NSDictionary.h"

#include "platform/core/RuntimeException.h"

#include <algorithm>

namespace {

// The steps below report under the name of the check they belong to, so their findings and log
// lines appear together.
const QString kExecutableRulesFunction = QStringLiteral("kx4CheckingThread.checkExecutables");
const QString kByArchitecture = QStringLiteral("LSMinimumSystemVersionByArchitecture");
// U+F8FF, which the system font draws as the maker's logo, before " App Store".
const QString kStore = QChar(0xF8FF) + QStringLiteral(" App Store");

// Load commands the rules read.
constexpr quint32 kUUID = 0x1B;
// The top bit is part of the command's value, so commands have to be compared as unsigned 32-bit
// numbers.
constexpr quint32 kRunPath = 0x8000001C;
// Mach-O has two commands for the minimum system, this one and the newer kBuildVersion. A slice
// normally carries one of them, and executablesLoadCommands reads both in a single branch.
constexpr quint32 kVersionMinMacOS = 0x24;
constexpr quint32 kBuildVersion = 0x32;

// Groups the commands that carry the path of a library or of the dynamic linker, so that
// executablesLoadCommands can treat the last part of that path as a name to test. The values with
// the top bit set are separate commands and must be listed in full.
bool isLibraryCommand(quint32 id)
{
    switch (id) {
    case 0x0C: // LC_LOAD_DYLIB
    case 0x0D: // LC_ID_DYLIB
    case 0x0E: // LC_LOAD_DYLINKER
    case 0x20: // LC_LAZY_LOAD_DYLIB
    case 0x80000018: // LC_LOAD_WEAK_DYLIB
    case 0x80000023: // LC_LOAD_UPWARD_DYLIB
        return true;
    default:
        return false;
    }
}

bool atLeast(const Foundation::NSOperatingSystemVersion& version, const Foundation::NSOperatingSystemVersion& other)
{
    return Foundation::NSOperatingSystemIsAtLeastVersion(version, other.major, other.minor, other.patch);
}

// Ends with a space so that callers can append the architecture directly, giving
// "Contents/MacOS/Tool" arm64 at the start of a message.
QString quoted(const QString& displayPath)
{
    return QLatin1Char('"') + displayPath + QStringLiteral("\" ");
}

} // namespace

namespace executableRules {

// Picks the minimum system that applies to one slice. The three arm64 names share an entry, and a
// name without an entry of its own gets the general minimum. The table should come from
// versionTable, which has already filled unset entries.
Foundation::NSOperatingSystemVersion VersionTable::forArchitecture(const QString& architecture) const
{
    using Tarnkit::sameText;
    if (sameText(architecture, QStringLiteral("arm64")) || sameText(architecture, QStringLiteral("arm64e"))
        || sameText(architecture, QStringLiteral("arm648")))
        return arm64;
    if (sameText(architecture, QStringLiteral("x86_64")))
        return x86_64;
    if (sameText(architecture, QStringLiteral("i386")))
        return i386;
    if (sameText(architecture, QStringLiteral("ppc7400")))
        return ppc;
    if (sameText(architecture, QStringLiteral("ppc64")))
        return ppc64;
    return base;
}

// Builds the minimum system per architecture from the Info.plist. Being a free function it can't
// log, so it collects lines for the caller. Without a plist it returns the table as constructed.
VersionTable versionTable(const Foundation::NSDictionary* plist, QStringList& logLines)
{
    using Foundation::NSMakeOperatingSystemVersionFromString;
    VersionTable table;
    if (!plist || !plist->Handle())
        return table;
    table.base = NSMakeOperatingSystemVersionFromString(infoPlistText::text(plist, QStringLiteral("LSMinimumSystemVersion")));
    if (!plist->hasKey(kByArchitecture)) {
        // Apple silicon starts with macOS 11, so a lower general minimum can't hold for arm64.
        // With a base of 10.13, arm64 becomes 11.0.0 and the rest take 10.13; with a base of 12.0,
        // arm64 stays unset here and takes 12.0 in the loop below.
        if (table.base.major < 11)
            table.arm64 = NSMakeOperatingSystemVersionFromString(QStringLiteral("11.0.0"));
    } else {
        logLines << QStringLiteral("App has LSMinimumSystemVersionByArchitecture");
        const std::shared_ptr<Foundation::NSDictionary> byArchitecture =
            Foundation::NSDictionary::fromVariant(plist->value(kByArchitecture));
        // The key is present but holds something other than a dictionary. This is thrown, not
        // reported as a finding, and executablesVersionTable lets it pass to its own caller.
        if (!byArchitecture || !byArchitecture->nativeDictionary())
            throw kx::TypeMismatchException(kByArchitecture + QStringLiteral(" of the Info.plist is not a dictionary"));
        kx::ns::Ref<kx::ns::Error> error;
        // The XML serves the log alone. If it can't be made, the error's description is logged in
        // its place and the table is still built.
        const kx::MemoryBlock xml =
            Foundation::NSDictionaryToString(byArchitecture->Handle(), Foundation::NSPropertyListXMLFormat_v1_0, error);
        if (!xml.isNull())
            logLines << kByArchitecture + QStringLiteral(": ") + QString::fromUtf8(xml.toByteArray());
        else
            logLines << kByArchitecture + QStringLiteral(": ") + (error ? error->localizedDescription() : QString());
        const auto entry = [&](const char* key) {
            return NSMakeOperatingSystemVersionFromString(infoPlistText::text(byArchitecture.get(), QString::fromLatin1(key)));
        };
        table.arm64 = entry("arm64");
        table.x86_64 = entry("x86_64");
        table.i386 = entry("i386");
        table.ppc = entry("ppc");
        table.ppc64 = entry("ppc64");
    }
    for (Foundation::NSOperatingSystemVersion* version :
         {&table.arm64, &table.i386, &table.x86_64, &table.ppc, &table.ppc64}) {
        // Major 0 marks an entry as unset. This has to run after both branches above, so that an
        // architecture left without a version of its own falls back to the general minimum.
        if (version->major == 0)
            *version = table.base;
    }
    return table;
}

// An empty text means no restriction, so every architecture passes. Otherwise allowed is one text
// holding the names, and the architecture is looked for within it.
bool admits(const QString& allowed, const QString& architecture)
{
    return allowed.isEmpty() || Tarnkit::containsText(allowed, architecture);
}

// Expects the last part of a path and compares it whole: "QTKit" matches, while a longer name that
// merely contains it does not.
bool isProhibitedLibrary(const QString& name)
{
    // Frameworks and libraries that App Review turns away; a library's own
    // install name counts as much as the ones it links.
    static const QStringList kProhibited{
        QStringLiteral("QuickTime"),
        QStringLiteral("QTKit"),
        QStringLiteral("libpcre.0.dylib"),
        QStringLiteral("HXRuntime Carbon Mach-O.dylib"),
        QStringLiteral("HXRuntime Cocoa Mach-O.dylib"),
        QStringLiteral("ewsPlugin.dylib"),
        QStringLiteral("ewsPlugin.qmd_0.dylib"),
    };
    return std::any_of(kProhibited.cbegin(), kProhibited.cend(),
                       [&name](const QString& prohibited) { return Tarnkit::sameText(name, prohibited); });
}

} // namespace executableRules

// Has to run before the slice and file steps, which compare against the mainArchitectures and
// mainArchitectureText filled here. False tells the caller not to go on, either because yieldPoint
// ended the walk or because no slice is allowed; only the latter adds a stop finding.
bool kx4CheckingThread::executablesMainArchitectures(ExecutablesCall& call)
{
    QStringList all;
    for (const std::shared_ptr<machoSlice>& slice : std::as_const(call.mainFile->slices)) {
        // Architecture and file type are both fields of the Mach-O header, so the header is read
        // before either is used.
        slice->readHeader();
        const QString architecture = slice->architectureCode();
        if (executableRules::admits(call.allowed, architecture))
            call.mainArchitectures << architecture;
        // Collected regardless of the allowed list, so that the finding below can say what the
        // file does contain.
        all << architecture;
        // File type 2 is an executable in Mach-O. The test also covers slices that are not
        // allowed, and it is a caution that doesn't keep the architecture out of the list.
        if (slice->fileType != 2)
            addError(call.mainItem.name() + QLatin1Char(' ') + architecture + QStringLiteral(" has the file type of ")
                         + machoSlice::filetypeDisplayName(slice->fileType) + QStringLiteral(" and not executable"),
                     QStringLiteral("This may cause issues."), FindingLevel::caution, kExecutableRulesFunction);
        if (!yieldPoint())
            return false;
    }
    // With allowedBlank set an empty list is accepted, and the text built below is then empty too.
    if (call.mainArchitectures.isEmpty() && !call.allowedBlank) {
        addError(call.mainItem.name() + QStringLiteral(" doesn't contain any allowed architectures, only ")
                     + all.join(QStringLiteral(", ")),
                 QStringLiteral("Either rebuild the application or select different architectures on the General Pane."),
                 FindingLevel::stop, kExecutableRulesFunction);
        return false;
    }
    // Sorting makes the text independent of the order of slices in the file: x86_64 followed by
    // arm64 becomes "arm64 x86_64".
    std::sort(call.mainArchitectures.begin(), call.mainArchitectures.end(),
              [](const QString& a, const QString& b) { return Tarnkit::compareText(a, b) < 0; });
    call.mainArchitectureText = call.mainArchitectures.join(QLatin1Char(' '));
    log(kExecutableRulesFunction, QStringLiteral("Main executable's architectures: ") + call.mainArchitectureText);
    // Looks at the kept architectures, so an i386 slice that the allowed list excludes causes no
    // App Store finding.
    if (Tarnkit::containsText(call.mainArchitectureText, QStringLiteral("i386")) && checkForAppStoreIssues)
        addError(QStringLiteral("32-Bit Intel is not allowed for new apps or feature updates on the ") + kStore, QString(),
                 FindingLevel::appStore, kExecutableRulesFunction);
    return true;
}

// Passes on the lines that versionTable collected. If that call throws, call.versions keeps its
// former value and none of the lines are logged.
void kx4CheckingThread::executablesVersionTable(ExecutablesCall& call)
{
    QStringList lines;
    call.versions = executableRules::versionTable(bundlePlist.get(), lines);
    for (const QString& line : std::as_const(lines))
        log(kExecutableRulesFunction, line);
}

// Applies the same admits test as the main executable's slices got, so a file is judged by what
// will remain of it. A slice turned down here is logged but is no finding.
bool kx4CheckingThread::executablesSliceAdmitted(ExecutablesCall& call)
{
    if (executableRules::admits(call.allowed, call.architecture))
        return true;
    log(kExecutableRulesFunction, QStringLiteral("Skipping ") + call.architecture + QStringLiteral(" as it will be stripped from ")
                       + call.displayPath);
    return false;
}

// Gathers, slice by slice, what executablesFileArchitectures reports for the whole file. With a
// main text of "x86_64", a file of x86_64 and i386 ends with sharedArchitecture true and
// extraArchitectures "i386".
void kx4CheckingThread::executablesSliceArchitecture(ExecutablesCall& call)
{
    const machoSlice& slice = *call.slice;
    // Universal files store alignment as a power of two, so 12 means 4096 bytes. File type 6 is a
    // dynamic library; other file types and architectures with this alignment are not reported.
    if (slice.sliceAlignment == 12 && slice.fileType == 6
        && Tarnkit::sameText(call.architecture, QStringLiteral("arm64")))
        addError(quoted(call.displayPath) + call.architecture
                     + QStringLiteral(" has an alignment of 12, which may not be compatible with older hardware"),
                 QStringLiteral("Make sure you test with machines produced as close as possible to 2012."),
                 FindingLevel::caution, kExecutableRulesFunction);
    if (Tarnkit::containsText(call.mainArchitectureText, call.architecture)) {
        call.sharedArchitecture = true;
    } else if (call.extraArchitectures.isEmpty()) {
        call.extraArchitectures = call.architecture;
    } else {
        call.extraArchitectures += QStringLiteral(", ") + call.architecture;
    }
}

// Reads the slice's load commands in one pass. The UUID and minimum system are remembered along
// the way, because their absence can only be judged after the last command. call.sliceVersion must
// already hold the minimum system for this slice's architecture.
void kx4CheckingThread::executablesLoadCommands(ExecutablesCall& call)
{
    machoSlice& slice = *call.slice;
    const QString& arch = call.architecture;
    const QString subject = quoted(call.displayPath) + arch;
    QString uuid;
    // Both forms of the prefix are two characters wide, which keeps the log's columns in line.
    QString prefix = QStringLiteral("  ");
    QString minimumSystem;

    for (const machoSlice::loadcommand& command : slice.loadCommands()) {
        if (command.cmd == kUUID) {
            uuid = slice.extractFormattedData(command);
            // The lookup must come before the insert, or each UUID would find itself. A repeated
            // one is marked with "d" in the log and is not a finding.
            if (call.uuids.contains(uuid))
                prefix = QStringLiteral("d ");
            call.uuids.insert(uuid, call.displayPath);
        } else if (command.cmd == kRunPath) {
            const QString runPath = slice.extractFormattedData(command);
            // Shared by two independent tests, so one path can bring two findings:
            // "/usr/local/lib/" gets the note for its last character and the caution for its
            // first, while "@executable_path/../Frameworks" gets neither.
            const QString message = subject + QStringLiteral(" appears to have an invalid rPath \"") + runPath
                                    + QStringLiteral("\".");
            if (runPath.endsWith(QLatin1Char('/')))
                addError(message,
                         QStringLiteral("rPaths with  \"/\" at the end may work for the moment, but it is not needed and "
                                        "may cause problems down the road."),
                         FindingLevel::note, kExecutableRulesFunction);
            if (!runPath.startsWith(QLatin1Char('@')))
                addError(message, QStringLiteral("Invalid rPaths can cause GateKeeper to reject apps"),
                         FindingLevel::caution, kExecutableRulesFunction);
        } else if (isLibraryCommand(command.cmd)) {
            const QString library = slice.extractFormattedData(command);
            // Takes what follows the last slash, so
            // "/System/Library/Frameworks/Metal.framework/Versions/A/Metal" gives "Metal". A path
            // without a slash is used whole.
            const QString name = library.section(QLatin1Char('/'), -1);
            if (executableRules::isProhibitedLibrary(name)) {
                if (checkForAppStoreIssues)
                    addError(subject + QStringLiteral(" links to ") + library + QStringLiteral(", prohibited on the ")
                                 + kStore + QLatin1Char('.'),
                             QString(), FindingLevel::appStore, kExecutableRulesFunction);
            } else if (Tarnkit::sameText(name, QStringLiteral("Metal"))
                       && !Foundation::NSOperatingSystemIsAtLeastVersion(call.sliceVersion, 10, 11, 0)) {
                // A stop, because the framework doesn't exist on the older systems the app claims
                // to support. A slice version of 10.10.0 gets here; 10.11.0 does not.
                addError(subject + QStringLiteral(" uses Metal, which requires Mac OS X 10.11 El Capitan or newer."),
                         QString(), FindingLevel::stop, kExecutableRulesFunction);
            }
        } else if (command.cmd == kVersionMinMacOS || command.cmd == kBuildVersion) {
            qint64 platform = 0;
            Foundation::NSOperatingSystemVersion minimum;
            Foundation::NSOperatingSystemVersion sdk;
            slice.extractMinOSAndSDK(command, platform, minimum, sdk);
            minimumSystem = slice.extractFormattedData(command);
            // In Mach-O, platform 1 is macOS and 6 is Mac Catalyst, and both run as Mac apps. For
            // others the message takes the first word of the formatted text as the platform's
            // name.
            if (platform != 1 && platform != 6)
                addError(QStringLiteral("The minOS identifies this as a ") + minimumSystem.section(QLatin1Char(' '), 0, 0)
                             + QStringLiteral(" application and not a Mac app"),
                         call.displayPath, FindingLevel::caution, kExecutableRulesFunction);
            // The declared minimum must not be lower than the one the binary was built for:
            // 10.13.0 in the Info.plist against 11.0.0 in the slice gives "requires macOS 11.0.0".
            // Sources that are not bundles skip this comparison.
            if (call.sourceIsBundle && !atLeast(call.sliceVersion, minimum))
                addError(subject + QStringLiteral(" requires macOS ") + QString::number(minimum.major) + QLatin1Char('.')
                             + QString::number(minimum.minor) + QLatin1Char('.') + QString::number(minimum.patch),
                         QStringLiteral(" Please update the minimum OS version on the compatibility pane to match"),
                         FindingLevel::caution, kExecutableRulesFunction);
            const std::shared_ptr<kestrixDocument> checked = document();
            // Applies to channel 1 alone. A missing document skips the SDK test without ending the
            // pass over the commands.
            if (checked && checked->channel() == 1 && !Foundation::NSOperatingSystemIsAtLeastVersion(sdk, 10, 9, 0))
                addError(subject + QStringLiteral(" needs updating to 10.9 SDK"),
                         QStringLiteral("May cause Notarization to fail."), FindingLevel::notarization,
                         kExecutableRulesFunction);
        }
    }

    const QString tab = QStringLiteral("\t ");
    // Written after the loop, since the duplicate mark and the minimum system are not known before
    // it ends.
    log(kExecutableRulesFunction, prefix + arch + tab + minimumSystem + tab + machoSlice::filetypeDisplayName(slice.fileType) + tab
                       + call.displayPath);
    // Still empty when no version command was met, in which case the platform, minimum and SDK
    // tests above did not run for this slice either.
    if (minimumSystem.isEmpty())
        addError(QStringLiteral("Unable to check minOS & SDK for ") + arch, call.displayPath, FindingLevel::note,
                 kExecutableRulesFunction);
    if (uuid.isEmpty())
        addError(subject + QStringLiteral(" requires a LC_UUID"),
                 QStringLiteral("Notarization or ") + kStore + QStringLiteral(" submission may fail until this is corrected."),
                 FindingLevel::caution, kExecutableRulesFunction);
}

// Closes a file after its slices have been walked, using what they left in call. Each main
// architecture the file lacks is a stop: with a main executable of arm64 and x86_64, a file
// holding x86_64 alone gives "Missing arm64".
void kx4CheckingThread::executablesFileArchitectures(ExecutablesCall& call)
{
    const QString fileArchitectures = call.fileArchitectures.join(QStringLiteral(", "));
    for (const QString& main : std::as_const(call.mainArchitectures)) {
        if (!Tarnkit::containsText(fileArchitectures, main))
            addError(QStringLiteral("Missing ") + main, call.displayPath, FindingLevel::stop, kExecutableRulesFunction);
        // Leaves the whole method, so the findings below are not made for this file.
        if (!yieldPoint())
            return;
    }
    // Extra architectures are called wasted space only if the file also shares one with the main
    // executable; without a shared one the mismatch itself is reported.
    if (call.sharedArchitecture) {
        if (!call.extraArchitectures.isEmpty())
            addError(QLatin1Char('"') + call.displayPath + QStringLiteral("\" contains ") + call.extraArchitectures
                         + QStringLiteral(", which is not present in the main executable and wasting space."),
                     QStringLiteral("Alter the \"Architectures\" on the \"General Pane\" to remove it."),
                     FindingLevel::note, kExecutableRulesFunction);
    } else {
        addError(QLatin1Char('"') + call.displayPath + QStringLiteral("\" doesn't match main app architectures ")
                     + fileArchitectures,
                 QString(), FindingLevel::note, kExecutableRulesFunction);
    }
    // Tested apart from the shared architectures, so a file can receive this stop in addition to a
    // note from above.
    if (!call.keptSlice)
        addError(QLatin1Char('"') + call.displayPath + QStringLiteral("\" doesn't contain allowed architectures, only ")
                     + fileArchitectures,
                 QStringLiteral("Please update the settings on the General Pane or rebuild the application."),
                 FindingLevel::stop, kExecutableRulesFunction);
}
