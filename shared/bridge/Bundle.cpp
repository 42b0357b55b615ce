/*
 * Finds a program's or folder's bundle on disk, reads its property list and answers for its paths,
 * identifier and keys. Two factories, one starting from an executable and one from a folder,
 * settle the layout once and store it as a bundle path, a contents path and a framework flag; the
 * path getters later work from those alone. The main bundle is built on first request and held in
 * one slot that a mutex guards together with the path override. Setting the override empties the
 * slot, so the next request builds anew.
 */
#include "shared/bridge/Bundle.h"

#include "platform/foundation/Runtime.h"

#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/String.h"
#include "platform/system/MachineFacts.h"
#include "platform/system/StateRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace Foundation {

namespace {

QMutex& mainMutex()
{
    static QMutex mutex;
    return mutex;
}

// Read and written only with mainMutex held; the slot owns the bundle whose raw pointer mainBundle
// hands out.
kx::ns::Ref<Bundle>& mainSlot()
{
    static kx::ns::Ref<Bundle> bundle;
    return bundle;
}

// Guarded by mainMutex too. While it is empty, mainBundle finds the program through
// /proc/self/exe.
QString& mainExecutableOverride()
{
    static QString path;
    return path;
}

// A missing or unreadable list gives an empty dictionary, never null: the getters use m_info
// without a check.
kx::ns::Ref<kx::ns::Dictionary> readInfo(const QString& plistPath)
{
    if (!QFileInfo(plistPath).isFile())
        return kx::ns::Dictionary::make();
    auto info = kx::ns::PropertyListFile::readDictionary(plistPath);
    return info ? *info : kx::ns::Dictionary::make();
}

} // namespace

Bundle::Bundle(QString bundlePath, QString contentsPath, QString executablePath, kx::ns::Ref<kx::ns::Dictionary> info)
    : Object(objectClass())
    , m_bundlePath(std::move(bundlePath))
    , m_contentsPath(std::move(contentsPath))
    , m_executablePath(std::move(executablePath))
    , m_info(std::move(info))
{
}

const kx::ns::Class* Bundle::objectClass()
{
    // The static's initialiser runs once, even with several threads, so the class is registered
    // once and has both methods before a caller gets it.
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* made = kx::ns::Class::registerClass(QStringLiteral("NSBundle"), kx::ns::Class::NSObject());
        // What code that holds only the bundle's handle asks of it (the
        // framework's image lookup in a bundle's resources, for one).
        made->addMethod("resourcePath", [](kx::ns::Handle, const QByteArray&, const QVariantList&) -> QVariant {
            // A receiver that is no Bundle gets an invalid QVariant, which differs from an empty
            // path.
            const auto* bundle = dynamic_cast<const Bundle*>(kx::ns::currentReceiverObject());
            return bundle ? QVariant(bundle->resourcePath()) : QVariant();
        }, "@@:");
        made->addMethod("bundlePath", [](kx::ns::Handle, const QByteArray&, const QVariantList&) -> QVariant {
            const auto* bundle = dynamic_cast<const Bundle*>(kx::ns::currentReceiverObject());
            return bundle ? QVariant(bundle->bundlePath()) : QVariant();
        }, "@@:");
        return made;
    }();
    return cls;
}

kx::ns::Ref<Bundle> Bundle::forExecutable(const QString& executablePath)
{
    const QFileInfo executable(executablePath);
    const QDir macOS = executable.absoluteDir();
    // For /opt/Foo.app/Contents/MacOS/foo, macOS is /opt/Foo.app/Contents/MacOS, this is
    // /opt/Foo.app/Contents and the bundle below is /opt/Foo.app.
    const QString contents = QFileInfo(macOS.absolutePath()).absolutePath();
    // <Name>.app/Contents/MacOS/<program> with Contents/Info.plist.
    if (macOS.dirName() == QLatin1String("MacOS") && QFileInfo(contents).fileName() == QLatin1String("Contents")
        && QFileInfo(contents + QStringLiteral("/Info.plist")).isFile()) {
        const QString bundle = QFileInfo(contents).absolutePath();
        return kx::ns::Ref<Bundle>::adopt(
            new Bundle(bundle, contents, executable.absoluteFilePath(), readInfo(contents + QStringLiteral("/Info.plist"))));
    }
    // Outside a bundle: the Info.plist installed beside the program, named
    // after it when several programs share the folder.
    const QString folder = macOS.absolutePath();
    // For /opt/tools/sync this tries /opt/tools/sync.Info.plist, then /opt/tools/Info.plist. With
    // neither, the bundle still exists but its dictionary is empty.
    QString plist = folder + u'/' + executable.fileName() + QStringLiteral(".Info.plist");
    if (!QFileInfo(plist).isFile())
        plist = folder + QStringLiteral("/Info.plist");
    return kx::ns::Ref<Bundle>::adopt(new Bundle(folder, folder, executable.absoluteFilePath(), readInfo(plist)));
}

Bundle* Bundle::mainBundle()
{
    bool unknown = false;
    Bundle* bundle = nullptr;
    {
        QMutexLocker lock(&mainMutex());
        kx::ns::Ref<Bundle>& slot = mainSlot();
        if (!slot) {
            QString executable = mainExecutableOverride();
            if (executable.isEmpty())
                executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
            unknown = executable.isEmpty();
            slot = forExecutable(executable);
        }
        bundle = slot.get();
    }
    // Said outside the lock: the line's reporter may ask for the bundle.
    if (unknown)
        (void)kx::system::machine::procMissing();
    return bundle;
}

void Bundle::setMainExecutablePath(const QString& executablePath)
{
    // Done before the lock is taken: the callback goes through mainBundle, which locks the same
    // non-recursive mutex.
    kx::system::StateRoot::nameProgramPlaces([] { return mainBundle()->bundleIdentifier(); });
    QMutexLocker lock(&mainMutex());
    mainExecutableOverride() = executablePath;
    // Handles handed out before stay valid: the old bundle is kept for the run.
    if (mainSlot())
        mainSlot().leak();
    mainSlot() = nullptr;
}

// Null only for an empty path or one that is no folder; a folder without any property list still
// gives a bundle. No executable path is stored, so executablePath works it out from the
// dictionary.
kx::ns::Ref<Bundle> Bundle::bundleWithPath(const QString& path)
{
    const QFileInfo folder(path);
    if (path.isEmpty() || !folder.isDir())
        return nullptr;
    const QString bundle = folder.absoluteFilePath();
    const QString contents = bundle + QStringLiteral("/Contents");
    if (QFileInfo(contents + QStringLiteral("/Info.plist")).isFile())
        return kx::ns::Ref<Bundle>::adopt(new Bundle(bundle, contents, QString(), readInfo(contents + QStringLiteral("/Info.plist"))));
    const QString frameworkInfo = bundle + QStringLiteral("/Resources/Info.plist");
    // An Info.plist at the folder's root wins over the one under Resources, and the folder then
    // counts as flat.
    if (!QFileInfo(bundle + QStringLiteral("/Info.plist")).isFile() && QFileInfo(frameworkInfo).isFile()) {
        auto framework = kx::ns::Ref<Bundle>::adopt(new Bundle(bundle, bundle, QString(), readInfo(frameworkInfo)));
        framework->m_framework = true;
        return framework;
    }
    return kx::ns::Ref<Bundle>::adopt(new Bundle(bundle, bundle, QString(), readInfo(bundle + QStringLiteral("/Info.plist"))));
}

kx::ns::Ref<Bundle> Bundle::bundleWithURL(const kx::ns::Url* url)
{
    if (!url || !url->isFileURL())
        return nullptr;
    return bundleWithPath(url->path());
}

QString Bundle::resourcePath() const
{
    // Tested first, because a framework's contents path equals its bundle path and would pass for
    // a flat folder below.
    if (m_framework)
        return m_bundlePath + QStringLiteral("/Resources");
    if (m_contentsPath == m_bundlePath)
        return m_bundlePath;
    return m_contentsPath + QStringLiteral("/Resources");
}

QString Bundle::executablePath() const
{
    if (!m_executablePath.isEmpty())
        return m_executablePath;
    // A missing, empty or non-string entry gives an empty path; the file named is not checked for
    // existence.
    const auto* name = kx::ns::objectCast<const kx::ns::String>(m_info->borrowObjectForKey(QStringLiteral("CFBundleExecutable")));
    if (!name || name->value().isEmpty())
        return {};
    if (m_contentsPath == m_bundlePath)
        return m_bundlePath + u'/' + name->value();
    return m_contentsPath + QStringLiteral("/MacOS/") + name->value();
}

QString Bundle::bundleIdentifier() const
{
    const auto* id = kx::ns::objectCast<const kx::ns::String>(m_info->borrowObjectForKey(QStringLiteral("CFBundleIdentifier")));
    return id ? id->value() : QString();
}

kx::ns::Ref<kx::ns::Object> Bundle::objectForInfoDictionaryKey(const QString& key) const
{
    return m_info->objectForKey(key);
}

QString Bundle::description() const
{
    return QStringLiteral("NSBundle <%1>").arg(m_bundlePath);
}

} // namespace Foundation
