// Opening a source: which kind the item is, the validation in its fixed order
// (one message per failure), and what is read at once.
#include "shared/bundle/TWSourceApplication.h"

#include "shared/bundle/MachO2020.h"
#include "shared/bundle/XcodeToolVersion.h"
#include "shared/bundle/machoSlice.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/Shell.h"

namespace {

// A folder's entry, following an alias; none for a none folder or a broken alias.
kx::FileItem childFollowingAlias(const kx::FileItem& folder, const QString& name)
{
    if (folder.isNull())
        return {};
    return kx::FileItem::resolvingAlias(folder.child(name).nativePath());
}

// The first entry, in listing order, that the Mach-O reader opens cleanly
// decides: an executable is the folder's program, anything else ends the
// search without one.
kx::FileItem folderExecutable(const kx::FileItem& folder)
{
    const int count = folder.count();
    for (int index = 0; index < count; ++index) {
        const kx::FileItem entry = folder.childAt(index);
        QString readerError;
        const std::shared_ptr<MachO2020> reader = MachO2020::createWithFile(entry, readerError);
        if (!reader || !readerError.isEmpty() || reader->slices.isEmpty())
            continue;
        const std::shared_ptr<machoSlice> slice = reader->slices.first();
        slice->readHeader();
        return slice->fileType == 2 ? entry : kx::FileItem();
    }
    return {};
}

} // namespace

QString TWSourceApplication::kArchitecturesUnreadable()
{
    return QStringLiteral("Error reading architectures, must fall back to using our own code for this.");
}

std::shared_ptr<TWSourceApplication> TWSourceApplication::createWithFile(const kx::FileItem& item, QString& error,
                                                                         Build build)
{
    std::shared_ptr<TWSourceApplication> result;
    if (item.isNull()) {
        error = QStringLiteral("\"<name>\" invalid");
    } else if (!item.exists()) {
        error = QStringLiteral("\"<name>\" does not exist");
    } else if (!item.isReadable()) {
        error = QStringLiteral("Permissions prevent \"<name>\" from being read");
    } else if (!item.isFolder()) {
        if (MachO2020::createWithFile(item, error)) {
            result.reset(new TWSourceApplication());
            result->mtype = singleFile;
            result->setFile(item);
            if (build == Build::Application) {
                const QString sourceVersion = Xcodecheck::toolVersion(item);
                if (!sourceVersion.isEmpty())
                    result->info()->value(QStringLiteral("CFBundleVersion"), Foundation::NSString(sourceVersion).get());
            }
        } else {
            error = QStringLiteral("\"<name>\" is a \"") + Tarnkit::UTIDescription(item) +
                    QStringLiteral("\" and not an application bundle");
        }
    } else if (Tarnkit::UTTypeConformsTo(Tarnkit::UTI(item), {QStringLiteral("com.apple.bundle")})) {
        const kx::FileItem contents = childFollowingAlias(item, QStringLiteral("Contents"));
        result.reset(new TWSourceApplication());
        result->mtype = appBundle;
        result->setFile(item);
        result->setContentsFolder(contents);
        result->mresourcesFolder = childFollowingAlias(contents, QStringLiteral("Resources"));
        const QString extension = Tarnkit::nameExtension(item.name());
        if (Tarnkit::sameText(extension, QStringLiteral("app")) || Tarnkit::sameText(extension, QStringLiteral("plugin"))) {
            result->msubType = applicationOrPlugin;
            const kx::FileItem infoFile = result->InfoFile();
            if (infoFile.isNull() || !infoFile.exists()) {
                error = QStringLiteral("\"/Contents/Info.plist\" file is missing");
                result.reset();
            } else if (!result->info()) {
                // The reader's reason names the line and the key at fault.
                error = QStringLiteral("Can't read the \"/Contents/Info.plist\" file in the bundle");
                if (!result->minfoReadError.isEmpty())
                    error += QStringLiteral(": ") + result->minfoReadError;
                result.reset();
            } else if (result->identifier().isEmpty()) {
                error = QStringLiteral("Can't find the \"bundleIdentifer\" from the bundle");
                result.reset();
            }
        }
    } else if (const kx::FileItem executable = folderExecutable(item); !executable.isNull()) {
        result.reset(new TWSourceApplication());
        result->mtype = executableFolder;
        result->setFile(item);
        result->mexecutableFile = executable;
        result->mresourcesFolder = childFollowingAlias(item, QStringLiteral("Resources"));
        result->setContentsFolder(item);
    } else {
        error = QStringLiteral("Unhandled file type ") + Tarnkit::UTIDescription(item);
    }

    if (!item.isNull())
        error.replace(QLatin1String("<name>"), item.name());

    if (result) {
        result->mbuild = build;
        result->readArchitectures();
        if (const std::optional<kx::DateTime> modified = item.modificationDate())
            result->mlastRead = modified->secondsSinceEpoch();
    }
    return result;
}

std::shared_ptr<TWSourceApplication> TWSourceApplication::createWithPath(const QString& path, QString& error,
                                                                         Build build)
{
    const kx::FileItem item = path.isEmpty() ? kx::FileItem() : kx::FileItem(path);
    const QString name = path.split(QLatin1Char('/')).last();
    std::shared_ptr<TWSourceApplication> result = createWithFile(item, error, build);
    if (!result)
        error.replace(QLatin1String("<name>"), name);
    return result;
}

std::shared_ptr<DocumentSourceApplication> TWSourceApplication::reopened() const
{
    const kx::FileItem item = file();
    if (item.isNull())
        return nullptr;
    QString error;
    if (std::shared_ptr<TWSourceApplication> fresh = createWithFile(item, error, mbuild))
        return fresh;
    // The file no longer opens (its Info.plist went missing or broke since it
    // was read): a source at the same places as last read, without the
    // Info.plist, so a check of the copy reports what is wrong with the
    // bundle instead of finding no application at all.
    std::shared_ptr<TWSourceApplication> kept(new TWSourceApplication());
    kept->mtype = mtype;
    kept->setFile(item);
    kept->setContentsFolder(contentsFolder());
    kept->mexecutableFile = mexecutableFile;
    kept->mresourcesFolder = mresourcesFolder;
    kept->msubType = msubType;
    kept->mlastRead = mlastRead;
    kept->m_cpuArchitectures = m_cpuArchitectures;
    kept->m_architecturesUnreadable = m_architecturesUnreadable;
    kept->mName = mName;
    kept->mbuild = mbuild;
    return kept;
}

void TWSourceApplication::readArchitectures()
{
    const kx::FileItem executable = executableFile();
    if (executable.isNull() || !executable.exists())
        return;
    kx::Shell shell;
    shell.setMode(kx::Shell::Mode::Synchronous);
    shell.setOutput(kx::Shell::Output::Separate);
    shell.execute(QStringLiteral("/usr/bin/lipo"), {QStringLiteral("-archs"), executable.nativePath()});
    if (shell.exitCode() == 0) {
        QString architectures = shell.result();
        const qsizetype extended = architectures.indexOf(QLatin1String("arm64e"));
        if (extended >= 0)
            architectures.replace(extended, 6, QStringLiteral("arm64"));
        m_cpuArchitectures = architectures.trimmed();
        return;
    }
    // Every reader of the field wants names or nothing: "$(bundleArch)" turns
    // nothing into "ARCHERROR" in both programs, where a sentence would read
    // as several names ("UB") in one of them. The helper prints the sentence
    // under "architecture" from the flag.
    m_architecturesUnreadable = true;
    Tarnkit::log(QStringLiteral("TWSourceApplication.createWithFile ") + kArchitecturesUnreadable() +
                 QStringLiteral(" ") + shell.errorOutput().trimmed());
}
