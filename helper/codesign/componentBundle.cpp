#include "helper/codesign/componentBundle.h"

#include "shared/bridge/Bundle.h"

#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/String.h"
#include "shared/kit/FileNames.h"

#include <QFileInfo>

namespace {

bool isFolder(const QString& path)
{
    return QFileInfo(path).isDir();   // follows links, as the system's reader does
}

} // namespace

componentBundle::componentBundle(QString bundlePath, QString infoPlistPath, QString executableFolder,
                                 kx::ns::Ref<kx::ns::Dictionary> info)
    : Object(objectClass())
    , m_bundlePath(std::move(bundlePath))
    , m_infoPlistPath(std::move(infoPlistPath))
    , m_executableFolder(std::move(executableFolder))
    , m_info(std::move(info))
{
}

const kx::ns::Class* componentBundle::objectClass()
{
    static const kx::ns::Class* const cls =
        kx::ns::Class::registerClass(QStringLiteral("KXComponentBundle"), Foundation::Bundle::objectClass());
    return cls;
}

kx::ns::Ref<componentBundle> componentBundle::bundleWithPath(const QString& path)
{
    if (path.isEmpty() || !isFolder(path))
        return nullptr;
    const QString bundle = QFileInfo(path).absoluteFilePath();
    QString infoPath;
    QString executableFolder;
    if (isFolder(bundle + QStringLiteral("/Contents"))) {
        infoPath = bundle + QStringLiteral("/Contents/Info.plist");
        executableFolder = bundle + QStringLiteral("/Contents/MacOS");
    } else if (isFolder(bundle + QStringLiteral("/Resources"))) {
        infoPath = bundle + QStringLiteral("/Resources/Info.plist");
        executableFolder = bundle;
    } else if (isFolder(bundle + QStringLiteral("/Versions/Current/Resources"))) {
        infoPath = bundle + QStringLiteral("/Versions/Current/Resources/Info.plist");
        executableFolder = bundle + QStringLiteral("/Versions/Current");
    } else {
        infoPath = bundle + QStringLiteral("/Info.plist");
        executableFolder = bundle;
    }
    kx::ns::Ref<kx::ns::Dictionary> info;
    if (QFileInfo(infoPath).isFile()) {
        auto read = kx::ns::PropertyListFile::readDictionary(infoPath);
        if (read)
            info = *read;
    }
    return kx::ns::Ref<componentBundle>::adopt(new componentBundle(bundle, infoPath, executableFolder, info));
}

kx::ns::Ref<kx::ns::Object> componentBundle::objectForInfoDictionaryKey(const QString& key) const
{
    return m_info ? m_info->objectForKey(key) : nullptr;
}

QString componentBundle::bundleIdentifier() const
{
    const auto* id = m_info ? kx::ns::objectCast<const kx::ns::String>(m_info->borrowObjectForKey(
                                  QStringLiteral("CFBundleIdentifier")))
                            : nullptr;
    return id ? id->value() : QString();
}

QString componentBundle::executablePath() const
{
    QString name;
    if (const auto* named = m_info ? kx::ns::objectCast<const kx::ns::String>(m_info->borrowObjectForKey(
                                         QStringLiteral("CFBundleExecutable")))
                                   : nullptr)
        name = named->value();
    if (name.isEmpty())
        name = Tarnkit::nameWithoutExtension(QFileInfo(m_bundlePath).fileName());
    // A name that walks out of its folder names no executable of this bundle.
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String("..") || name == QLatin1String("."))
        return {};
    const QString path = m_executableFolder + u'/' + name;
    const QFileInfo file(path);
    return file.exists() && !file.isDir() ? path : QString();
}

QString componentBundle::description() const
{
    return QStringLiteral("KXComponentBundle <%1>").arg(m_bundlePath);
}

