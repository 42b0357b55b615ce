/*
 * Inspects a .dmg, .zip or .pkg file and fills the public fields of one record, which is then
 * passed to a completion handler. The constructor picks the format from the name, and
 * readInformation branches on it. A zip is read in one go, so its handler runs before
 * readInformation returns. The other two formats start a staple check, and shellCompleted routes
 * each finished shell by its tag to the step that starts the next tool. The steps share errorCode,
 * which holds the last tool's exit code until a step rewrites it, and m_running, which keeps the
 * record alive between them.
 */
#include "app/submission/manual/archiveInfo.h"
#include "app/submission/manual/archiveToolOutput.h"

#include "app/controls/small/shellWithTag.h"
#include "app/progress/jobs/ZipArchive.h"

#include "shared/bridge/Bundle.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/RadoValue.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/kit/gui/WorkspaceIcons.h"

#include "platform/core/FileDescriptor.h"
#include "platform/core/LocalizedText.h"
#include "platform/core/WriteFully.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Runtime.h"
#include "platform/system/StandardFolders.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/IcnsReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/mman.h>

namespace {

constexpr kx::LocalizedText codesignatureNotAvailable("archiveInfo.kCodesignatureNotAvailable", "Not Available");

// The tags tie a started tool to the method that reads its answer. A new step needs its own
// distinct tag here and a branch in shellCompleted, because a tag without a branch ends the chain
// without a call to the handler.
const QString kCheckStaple = QStringLiteral("checkStaple");
const QString kReadCodeSignature = QStringLiteral("kActionReadCodeSignature");
const QString kDMGInfo = QStringLiteral("DMGInfo");
const QString kMount = QStringLiteral("mount");
const QString kUnmount = QStringLiteral("Unmount");

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A missing key gives an empty string, so a caller can join values without testing each one.
QString textOf(const kx::ns::Dictionary& dictionary, const QString& key)
{
    const kx::ns::Ref<kx::ns::Object> value = dictionary.objectForKey(key);
    return value ? Tarnkit::RadoValue(value).toString() : QString();
}

// The largest picture of icns bytes, read through the framework's icns
// reader from an unnamed file in memory (no folder, no name anyone could
// reach); nil when the bytes are no icon.
kx::ns::Ref<kx::ns::Object> iconFromIcnsBytes(const QByteArray& bytes)
{
    // The descriptor has to stay open until the reader is done, since the path below leads to the
    // file only through it. Opening that path starts at the beginning of the file, so the write
    // position left at the end does no harm.
    const kx::FileDescriptor memory(::memfd_create("icon.icns", MFD_CLOEXEC));
    if (!memory.valid() || kx::writeFully(memory.get(), bytes) != 0)
        return {};
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(memory.get());
    const kx::ui::IconFilePicture picture = kx::ui::readIcnsFile(path);
    // A null image measures 0 by 0, so the first real picture replaces it. Among pictures of equal
    // area the earlier one stays.
    QImage best;
    for (const QImage& image : picture.representations)
        if (image.width() * image.height() > best.width() * best.height())
            best = image;
    if (best.isNull())
        return {};
    return kx::ns::Ref<kx::ns::Object>(kx::ui::appkit::NSImage::fromQImage(best).get());
}

// A symbolic link and a Finder alias are different things on disk: the first is a file system
// entry, the second an ordinary file with alias data, hence the two tests.
bool isLinkOrAlias(const kx::FileItem& item)
{
    return QFileInfo(item.nativePath()).isSymLink() || item.isAlias();
}

// The folder test comes first, so a plain file that happens to be called "Sample.app" does not
// count as an application.
bool isApplicationFolder(const kx::FileItem& item)
{
    return item.isFolder() && Tarnkit::nameExtension(item.name()) == QLatin1String("app");
}

} // namespace

// The format comes from the last four characters of the name alone; the content is not opened
// here. Any other ending leaves archiveFormat at 0, which readInformation later reports as not
// recognized.
archiveInfo::archiveInfo(const kx::FileItem& file_)
    : file(file_)
{
    if (file.isNull())
        throw kx::NilObjectException(QStringLiteral("archiveInfo.constructor: the file is nil."));
    const QString name = file.name();
    const QString tail = name.right(4);
    // A disk image gets only its number here. Its description and compression come from the tool
    // output in dmgInfo.
    if (Tarnkit::sameText(tail, QStringLiteral(".dmg"))) {
        archiveFormat = 1;
    } else if (Tarnkit::sameText(tail, QStringLiteral(".zip"))) {
        archiveFormat = 2;
        isCompressed = true;
        archiveCodesignature = kCodesignatureNotAvailable();
        formatDescription = Tarnkit::UTIDescription(file);
        // A zip goes through neither the staple check nor the signature check, so both answers are
        // settled at once and do not stay at notChecked.
        archiveStapled = archiveCodesignatureCorrect = notApplicable;
    } else if (Tarnkit::sameText(tail, QStringLiteral(".pkg"))) {
        archiveFormat = 3;
        isCompressed = true;
        formatDescription = Tarnkit::UTIDescription(file);
    }
}

archiveInfo::~archiveInfo() = default;

std::shared_ptr<archiveInfo> archiveInfo::make(const kx::FileItem& file)
{
    return std::make_shared<archiveInfo>(file);
}

QString archiveInfo::kCodesignatureNotAvailable(const QString& language)
{
    return codesignatureNotAvailable.text(language);
}

QString archiveInfo::zipFile_mainBundleInfoPlistPath(const ZipArchive& archive, QString& error)
{
    return ZipArchive::mainBundleInfoPlistPath(archive, error);
}

// Returns false so that a caller can report and leave in one statement. The handler runs inside
// this call, so whatever it needs must be in place before readInformation is called.
bool archiveInfo::fail(const QString& message)
{
    errorCode = -1;
    errorMessage = message;
    handBack();
    return false;
}

void archiveInfo::handBack()
{
    if (m_callBackHandler)
        m_callBackHandler(*this);
}

// The result tells whether the inspection was read or started, not what it found. For an image or
// a package true means only that the first tool is running; the findings come with the handler.
bool archiveInfo::readInformation(completedHandler handler)
{
    m_callBackHandler = std::move(handler);
    if (file.isNull())
        return fail(QStringLiteral("No file specified"));
    if (!file.exists())
        return fail(quoted(file.name()) + QStringLiteral(" doesn't exist"));
    if (!file.isReadable())
        return fail(QStringLiteral("Permissions prevent ") + quoted(file.name()) + QStringLiteral(" from being read"));
    // Images and packages share this first step and part ways in checkStaple.
    if (archiveFormat == 1 || archiveFormat == 3)
        return executeCallBackShell(kCheckStaple, QStringLiteral("stapler"), {QStringLiteral("validate"), file.nativePath()},
                                    QStringLiteral("stapler validate ") + file.shellPath());
    if (archiveFormat == 2)
        return readZip();
    return fail(QStringLiteral("The file ") + quoted(file.name()) + QStringLiteral(" is not recognized."));
}

bool archiveInfo::readZip()
{
    const auto opened = ZipArchive::open(file.nativePath());
    if (!opened)
        return fail(QStringLiteral("Failed to read the Zip file: ") + opened.error());
    const ZipArchive& archive = **opened;
    // The lookup writes its reason straight into errorMessage, so the failure below passes the
    // field back to itself.
    QString found = zipFile_mainBundleInfoPlistPath(archive, errorMessage);
    if (found.isEmpty())
        return fail(errorMessage);
    zipPlistPath = found;
    if (!archive.contains(zipPlistPath))
        return fail(QStringLiteral("Unable to find plist file: ") + zipPlistPath);
    // The bytes go unchanged to the property-list reader, binary ones too.
    const auto bytes = archive.extract(zipPlistPath, kMaximumPlistBytes);
    if (!bytes)
        return fail(QStringLiteral("Unable to read the plist file: ") + bytes.error());
    kx::ns::Ref<kx::ns::Error> error;
    const kx::ns::Ref<kx::ns::Object> parsed =
        Foundation::NSDictionary_withString(*bytes, false, Foundation::NSPropertyListXMLFormat_v1_0, error);
    // The cast gives null both for a failed parse and for a property list of another type. The two
    // tests below keep these apart, since only the failed parse can have a parser error to show.
    const auto* dictionary = dynamic_cast<const kx::ns::Dictionary*>(parsed.get());
    if (!parsed)
        return fail(error ? error->localizedDescription() : QString());
    if (!dictionary)
        return fail(QStringLiteral("Unable to read the plist file: it holds no dictionary"));
    auto application = std::make_shared<archiveApplication>();
    application->identifier = textOf(*dictionary, QStringLiteral("CFBundleIdentifier"));
    // Version 2.1 with build 347 becomes "2.1 (347)". Missing keys leave their places empty, but
    // the brackets stay.
    application->versionString = textOf(*dictionary, QStringLiteral("CFBundleShortVersionString")) + QStringLiteral(" (")
                                 + textOf(*dictionary, QStringLiteral("CFBundleVersion")) + QStringLiteral(")");
    application->displayName = textOf(*dictionary, QStringLiteral("CFBundleName"));
    const QString iconFile = textOf(*dictionary, QStringLiteral("CFBundleIconFile"));
    applications.push_back(application);
    // Cutting the ten characters of "Info.plist" leaves the Contents folder:
    // "Sample.app/Contents/Info.plist" with the icon file "AppIcon" gives
    // "Sample.app/Contents/Resources/AppIcon.icns". The key may name the file with or without its
    // extension, so the extension is dropped and added again.
    const QString iconPath = zipPlistPath.chopped(10) + QStringLiteral("Resources/") + Tarnkit::nameWithoutExtension(iconFile)
                             + QStringLiteral(".icns");
    // The icon is optional. If it is absent, too large or unreadable, the application simply keeps
    // a nil icon and the inspection still succeeds.
    if (archive.contains(iconPath))
        if (const auto icon = archive.extract(iconPath, kMaximumIconBytes))
            applications.front()->icon = iconFromIcnsBytes(*icon);
    handBack();
    return true;
}

bool archiveInfo::executeCallBackShell(const QString& tag, const QString& program, const QStringList& arguments,
                                       const QString& commandText)
{
    // The tag is set only when a shell is created. That works because shellCompleted gives up the
    // old shell before the next step starts, so each step of the chain builds a new one.
    if (!m_callBackShell) {
        m_callBackShell = std::make_unique<shellWithTag>();
        m_callBackShell->setMode(kx::Shell::Mode::Asynchronous);
        m_callBackShell->setOutput(kx::Shell::Output::Merged);
        m_callBackShell->tag = kx::Variant(tag);
        shellWithTag* shell = m_callBackShell.get();
        // The shell is also the context object of the connection, which therefore ends with the
        // shell. The bare this stays valid because m_running owns the record while the tool runs.
        QObject::connect(shell, &kx::Shell::completed, shell, [this, shell] { shellCompleted(*shell); });
    }
    // A second request during a run is refused, and the running step keeps its shell and tag.
    if (m_callBackShell->isRunning())
        return false;
    m_callBackShell->setCommandText(commandText);
    if (!m_callBackShell->execute(program, arguments))
        return false;
    // Taken only after a successful start, because the matching release is in shellCompleted. The
    // record owns itself from here until then, so a caller may drop its own pointer.
    m_running = shared_from_this();
    return true;
}

void archiveInfo::shellCompleted(shellWithTag& shell)
{
    // Held to the end of this step: the record may have no other owner now.
    const std::shared_ptr<archiveInfo> keep = std::move(m_running);
    // The exit code replaces whatever errorCode held, so the step methods can test errorCode as
    // the result of the tool that has just ended.
    errorCode = shell.exitCode();
    const QString output = shell.result();
    const QString tag = shell.tag.toString();
    // From here the old shell can no longer call into the record, even though it exists until the
    // event loop deletes it.
    QObject::disconnect(&shell, &kx::Shell::completed, nullptr, nullptr);
    // Deleted once its signal has returned.
    m_callBackShell.release()->deleteLater();
    // The member must already be empty at this point, since most of these methods call
    // executeCallBackShell. It would otherwise reuse the old shell, and the next result would
    // arrive under the old tag.
    if (Tarnkit::sameText(tag, kCheckStaple))
        checkStaple();
    else if (Tarnkit::sameText(tag, kReadCodeSignature))
        readCodeSignature(output);
    else if (Tarnkit::sameText(tag, kDMGInfo))
        dmgInfo(output);
    else if (Tarnkit::sameText(tag, kMount))
        mount(output);
    else if (Tarnkit::sameText(tag, kUnmount))
        unmount(output);
}

// Does nothing after a success. After a failure it keeps a message that a step has already set and
// falls back to the raw tool output only when there is none.
void archiveInfo::failureReport(const QString& output)
{
    if (errorCode == 0)
        return;
    if (errorMessage.isEmpty())
        errorMessage = output;
    handBack();
}

void archiveInfo::checkStaple()
{
    // A failed validation is an answer, not an error: the file carries no valid ticket. The code
    // is therefore set back to 0 and the chain goes on.
    if (errorCode != 0) {
        archiveStapled = no;
        errorCode = 0;
    } else {
        archiveStapled = yes;
    }
    if (archiveFormat == 1)
        executeCallBackShell(kReadCodeSignature, QStringLiteral("/usr/bin/codesign"),
                             {QStringLiteral("-vvvv"), QStringLiteral("-d"), file.nativePath()},
                             QStringLiteral("/usr/bin/codesign -vvvv -d ") + file.shellPath());
    else
        executeCallBackShell(kReadCodeSignature, QStringLiteral("/usr/sbin/pkgutil"),
                             {QStringLiteral("--check-signature"), file.nativePath()},
                             QStringLiteral("/usr/sbin/pkgutil --check-signature ") + file.shellPath());
}

// For an image a missing signature is only recorded and the inspection continues with hdiutil. For
// a package this is the last step, so both outcomes report to the handler here.
void archiveInfo::readCodeSignature(const QString& output)
{
    if (archiveFormat == 1) {
        if (errorCode == 0) {
            // Without an authority line the field keeps its earlier value, which is empty for an
            // image, and the comparison below then gives no.
            if (const QString authority = archiveToolOutput::imageSignatureAuthority(output); !authority.isNull())
                archiveCodesignature = authority;
            archiveCodesignatureCorrect =
                Tarnkit::containsText(archiveCodesignature, QStringLiteral("Developer ID Application:")) ? yes : no;
        } else {
            archiveCodesignatureCorrect = no;
        }
        executeCallBackShell(kDMGInfo, QStringLiteral("/usr/bin/hdiutil"),
                             {QStringLiteral("imageinfo"), QStringLiteral("-plist"), file.nativePath()},
                             QStringLiteral("/usr/bin/hdiutil imageinfo -plist ") + file.shellPath());
        return;
    }
    if (errorCode != 0) {
        // Set before failureReport, which would otherwise show the output of pkgutil.
        errorMessage = QStringLiteral("Unsigned Apple Installer\n\nPlease recreate installer, ensuring it gets code signed when being made.");
        failureReport(output);
        return;
    }
    if (const QString authority = archiveToolOutput::packageSignatureAuthority(output); !authority.isNull())
        archiveCodesignature = authority;
    archiveCodesignatureCorrect = Tarnkit::containsText(archiveCodesignature, QStringLiteral("Developer ID Installer:")) ? yes : no;
    handBack();
}

void archiveInfo::dmgInfo(const QString& output)
{
    if (errorCode != 0) {
        failureReport(output);
        return;
    }
    const archiveToolOutput::ImageFacts facts = archiveToolOutput::imageFacts(output);
    // The two tests are separate because the output may hold a dictionary without Properties. The
    // flags then keep their defaults and the image is still attached.
    if (facts.dictionary)
        formatDescription = facts.formatDescription;
    if (facts.properties) {
        isCompressed = facts.compressed;
        isEncrytped = facts.encrypted;
        if (facts.licenceAgreement) {
            errorMessage = QStringLiteral("DMG has a license agreement, which prevents ") + Tarnkit::infoLocalizedAppName()
                           + QStringLiteral(" from examining it's contents.");
            // The tool itself succeeded with code 0, so a nonzero code is set to make the test
            // below report and stop before the attach. The sheet recognizes this value and asks
            // for the details by hand instead of showing an error.
            errorCode = kLicenceAgreement;
        }
    }
    if (errorCode != 0) {
        failureReport(output);
        return;
    }
    executeCallBackShell(kMount, QStringLiteral("/usr/bin/hdiutil"),
                         {QStringLiteral("attach"), file.nativePath(), QStringLiteral("-readonly"), QStringLiteral("-nokernel"),
                          QStringLiteral("-nobrowse"), QStringLiteral("-noverify"), QStringLiteral("-noautoopen")},
                         QStringLiteral("/usr/bin/hdiutil attach ") + file.shellPath()
                             + QStringLiteral(" -readonly -nokernel -nobrowse -noverify -noautoopen"));
}

void archiveInfo::detachNamedDevices(const QStringList& devices)
{
    // The whole disk first: its partitions go with it, and a device gone so is no error.
    for (const QString& device : devices) {
        kx::Shell detach;
        detach.setOutput(kx::Shell::Output::Merged);
        // The result is not looked at. Once "/dev/disk4" is detached, a following attempt on
        // "/dev/disk4s1" is expected to fail.
        detach.run(QStringLiteral("/usr/bin/hdiutil"), {QStringLiteral("detach"), device, QStringLiteral("-force")});
    }
}

void archiveInfo::mount(const QString& output)
{
    if (errorCode != 0) {
        failureReport(output);
        return;
    }
    const archiveToolOutput::AttachedImage attached = archiveToolOutput::attachedImage(output);
    const QStringList& devices = attached.devices;
    m_mountedDevice = attached.mountedDevice;
    if (!attached.mountPoint.isEmpty()) {
        m_mountedPath = attached.mountPoint;
        m_mountedVolume = kx::FileItem(kx::system::folders::systemPath(m_mountedPath));
    }
    // Used when attach returned 0 but left nothing to read. The mount fields are cleared before
    // the handler runs, so it sees no volume that is already gone.
    const auto unusable = [this, &devices](const QString& message) {
        // Nothing stays attached: the devices the output named are let go first.
        detachNamedDevices(devices);
        errorCode = -1;
        errorMessage = message;
        m_mountedVolume = kx::FileItem();
        m_mountedPath.clear();
        m_mountedDevice.clear();
        handBack();
    };
    if (m_mountedDevice.isEmpty() || m_mountedVolume.isNull())
        return unusable(QStringLiteral("No path found for DMG."));
    if (!m_mountedVolume.exists())
        return unusable(QStringLiteral("Volume didn't mount."));
    // Has to finish before the detach starts, because names, versions and icons are read from the
    // mounted files.
    findApplications();
    executeCallBackShell(kUnmount, QStringLiteral("/usr/bin/hdiutil"), {QStringLiteral("detach"), m_mountedDevice, QStringLiteral("-force")},
                         QStringLiteral("/usr/bin/hdiutil detach ") + kx::FileItem::shellEscaped(m_mountedDevice)
                             + QStringLiteral(" -force"));
    // The handler gets the applications without waiting for the detach. If that detach fails,
    // unmount calls the handler once more.
    handBack();
}

// Looks at two levels: the top of the volume and the folders directly in it. "Sample.app" and
// "Extras/Helper.app" are found, "Extras/Tools/Deep.app" is not. Bundles are not searched inside,
// so helpers within an application are not listed. Those at the top come first.
void archiveInfo::findApplications()
{
    std::vector<kx::FileItem> found, folders;
    // Never through a link: an image's link to /Applications is no application of its own.
    const auto childrenOf = [](const kx::FileItem& folder) {
        std::vector<kx::FileItem> children;
        const QFileInfo info(folder.nativePath());
        if (info.isSymLink() || !info.isDir() || !info.isReadable())
            return children;
        const int count = folder.count();
        for (int i = 0; i < count; ++i)
            children.push_back(folder.childAt(i));
        return children;
    };
    // The mount point itself may be a link to where the volume lies; below it no link is followed.
    const QString root = QFileInfo(m_mountedVolume.nativePath()).canonicalFilePath();
    // childrenOf returns nothing for a link, so the root is resolved beforehand. The resolved path
    // is empty if it cannot be determined, and the mount path is used then.
    for (const kx::FileItem& item : childrenOf(kx::FileItem(root.isEmpty() ? m_mountedVolume.nativePath() : root))) {
        if (item.isNull() || isLinkOrAlias(item) || !item.isFolder())
            continue;
        (isApplicationFolder(item) ? found : folders).push_back(item);
    }
    for (const kx::FileItem& folder : folders)
        for (const kx::FileItem& item : childrenOf(folder))
            if (!item.isNull() && item.exists() && !isLinkOrAlias(item) && isApplicationFolder(item))
                found.push_back(item);
    for (const kx::FileItem& item : found) {
        auto application = std::make_shared<archiveApplication>();
        application->displayName = Tarnkit::nameWithoutExtension(item.name());
        const kx::ns::Ref<Foundation::Bundle> bundle = Foundation::Bundle::bundleWithPath(item.nativePath());
        const auto infoText = [&bundle](const char* key) {
            const kx::ns::Ref<kx::ns::Object> value = bundle ? bundle->objectForInfoDictionaryKey(QString::fromLatin1(key))
                                                             : kx::ns::Ref<kx::ns::Object>();
            return value ? Tarnkit::RadoValue(value).toString() : QString();
        };
        application->identifier = bundle ? bundle->bundleIdentifier() : QString();
        application->versionString = infoText("CFBundleShortVersionString") + QStringLiteral(" (") + infoText("CFBundleVersion")
                                     + QStringLiteral(")");
        // Drawn now, while the volume is attached: the detach is forced.
        QImage picture;
        if (bundle) {
            const QVariant resource = kx::ns::sendMessage(bundle.get(), "imageForResource:", {infoText("CFBundleIconFile")});
            if (auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(kx::ns::objectFromValue(resource)))
                picture = image->rendered(2.0);
        }
        // A bundle without a usable icon of its own gets the icon the workspace shows for the
        // file.
        if (picture.isNull())
            picture = AppKit::iconImageForFile(item.nativePath());
        if (!picture.isNull())
            application->icon = kx::ns::Ref<kx::ns::Object>(kx::ui::appkit::NSImage::fromQImage(picture).get());
        applications.push_back(application);
        // An empty message lets a later failed detach report its own output, since failureReport
        // does not replace a text that is already there.
        errorMessage.clear();
        errorCode = 0;
    }
}

void archiveInfo::unmount(const QString& output)
{
    // The volume is forgotten whether or not the detach worked. After a success failureReport
    // stays silent, because mount has already called the handler.
    m_mountedVolume = kx::FileItem();
    m_mountedPath.clear();
    m_mountedDevice.clear();
    failureReport(output);
}
