#include "shared/bundle/provisioningProfileObject.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSArray.h"
#include "shared/kit/NSDictionary.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/Shell.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/String.h"

#include <mutex>

namespace {

const kx::ns::Array* arrayOf(const kx::ns::Object* object)
{
    if (!object || !object->isKindOfClass(kx::ns::Class::NSArray()))
        return nullptr;
    return static_cast<const kx::ns::Array*>(object);
}

QString elementText(const kx::ns::Ref<kx::ns::Object>& element)
{
    return Tarnkit::RadoValue(element).toString();
}

std::mutex& machineIdLock()
{
    static std::mutex lock;
    return lock;
}

QString& machineIdCache()
{
    static QString id;
    return id;
}

} // namespace

provisioningProfileObject::~provisioningProfileObject() = default;

std::shared_ptr<provisioningProfileObject> provisioningProfileObject::createWithFile(const kx::FileItem& file,
                                                                                     QString& error)
{
    Tarnkit::requireItem(file, "provisioningProfileObject.createWithFile");
    kx::Shell shell;
    shell.setMode(kx::Shell::Mode::Synchronous);
    shell.setOutput(kx::Shell::Output::Merged);
    shell.execute(QStringLiteral("/usr/bin/security"),
                  {QStringLiteral("cms"), QStringLiteral("-D"), QStringLiteral("-i"), file.nativePath()});
    if (shell.exitCode() != 0) {
        error = shell.result();
        return nullptr;
    }
    kx::ns::Ref<kx::ns::Error> failure;
    const kx::ns::Ref<kx::ns::Object> root =
        Foundation::NSDictionaryFromString(shell.resultBytes(), false, Foundation::NSPropertyListXMLFormat_v1_0, failure);
    if (!root) {
        error = failure ? failure->localizedDescription() : QString();
        return nullptr;
    }
    // Every reader asks the root for keys; a list or a lone value is no profile.
    if (!root->isKindOfClass(kx::ns::Class::NSDictionary())) {
        error = QStringLiteral("The profile does not hold a property-list dictionary.");
        return nullptr;
    }
    std::shared_ptr<provisioningProfileObject> profile(new provisioningProfileObject());
    profile->mdic = kx::ns::refCast<kx::ns::Dictionary>(root);
    profile->file = file;
    return profile;
}

QString provisioningProfileObject::text(const QString& key) const
{
    return Tarnkit::RadoValue(mdic->borrowObjectForKey(key)).toString();
}

QString provisioningProfileObject::firstText(const QString& key) const
{
    const kx::ns::Array* array = arrayOf(mdic->borrowObjectForKey(key));
    if (!array || array->count() == 0)
        return {};
    return elementText(array->firstObject());
}

QString provisioningProfileObject::applicationName() const { return text(QStringLiteral("AppIDName")); }
QString provisioningProfileObject::identifierPrefix() const { return firstText(QStringLiteral("ApplicationIdentifierPrefix")); }
QString provisioningProfileObject::teamIdentifier() const { return firstText(QStringLiteral("TeamIdentifier")); }
QString provisioningProfileObject::teamName() const { return text(QStringLiteral("TeamName")); }
QString provisioningProfileObject::name() const { return text(QStringLiteral("Name")); }
QString provisioningProfileObject::UUID() const { return text(QStringLiteral("UUID")); }

qint64 provisioningProfileObject::Version() const
{
    return Tarnkit::RadoValue(mdic->borrowObjectForKey(QStringLiteral("Version"))).toInt64();
}

qint64 provisioningProfileObject::TimeToLive() const
{
    return Tarnkit::RadoValue(mdic->borrowObjectForKey(QStringLiteral("TimeToLive"))).toInt64();
}

std::optional<kx::DateTime> provisioningProfileObject::creationDate() const
{
    return Tarnkit::RadoValue(mdic->borrowObjectForKey(QStringLiteral("CreationDate"))).toDate();
}

std::optional<kx::DateTime> provisioningProfileObject::expirationDate() const
{
    return Tarnkit::RadoValue(mdic->borrowObjectForKey(QStringLiteral("ExpirationDate"))).toDate();
}

std::shared_ptr<Foundation::NSDictionary> provisioningProfileObject::entitlements() const
{
    kx::ns::Object* value = mdic->borrowObjectForKey(QStringLiteral("Entitlements"));
    if (value && !value->isKindOfClass(kx::ns::Class::NSDictionary()))
        value = nullptr;
    return std::make_shared<Foundation::NSDictionary>(value, true);
}

std::shared_ptr<Foundation::NSArray> provisioningProfileObject::restrictedDevices() const
{
    kx::ns::Object* value = mdic->borrowObjectForKey(QStringLiteral("ProvisionedDevices"));
    if (!arrayOf(value))
        return nullptr;
    return std::make_shared<Foundation::NSArray>(value, true);
}

bool provisioningProfileObject::isRestrictedToDevices() const
{
    return mdic->borrowObjectForKey(QStringLiteral("ProvisionedDevices")) != nullptr;
}

QString provisioningProfileObject::bundleIdentifier()
{
    if (!mbundleIdentifier.isEmpty())
        return mbundleIdentifier;
    const kx::ns::Object* entitlementsObject = mdic->borrowObjectForKey(QStringLiteral("Entitlements"));
    if (!entitlementsObject || !entitlementsObject->isKindOfClass(kx::ns::Class::NSDictionary()))
        return {};
    const auto* entitlementsDictionary = static_cast<const kx::ns::Dictionary*>(entitlementsObject);
    QString identifier;
    for (const QString& key : {QStringLiteral("application-identifier"), QStringLiteral("com.apple.application-identifier")}) {
        if (const kx::ns::Object* value = entitlementsDictionary->borrowObjectForKey(key))
            identifier = Tarnkit::RadoValue(value).toString();
    }
    // Without a team there is no prefix to take off (a bare "." would cut the
    // identifier's own first dot).
    const QString team = teamIdentifier();
    if (!team.isEmpty()) {
        const QString prefix = team + QLatin1Char('.');
        const qsizetype at = Tarnkit::indexOfText(identifier, prefix);
        if (at >= 0)
            identifier.remove(at, prefix.size());
    }
    mbundleIdentifier = identifier.trimmed();
    return mbundleIdentifier;
}

QList<Security::SecCertificateRef> provisioningProfileObject::certificates() const
{
    QList<Security::SecCertificateRef> list;
    const kx::ns::Array* array = arrayOf(mdic->borrowObjectForKey(QStringLiteral("DeveloperCertificates")));
    if (!array)
        return list;
    for (const kx::ns::Ref<kx::ns::Object>& element : array->objects()) {
        kx::security::Certificate certificate;
        if (element && element->isKindOfClass(kx::ns::Class::NSData())) {
            if (auto parsed = kx::security::Certificate::fromData(static_cast<const kx::ns::Data*>(element.get())->bytes()))
                certificate = *parsed;
        }
        list.append(std::make_shared<Security::SecCertificate>(certificate));
    }
    return list;
}

QStringList provisioningProfileObject::platforms() const
{
    QStringList list;
    if (const kx::ns::Array* array = arrayOf(mdic->borrowObjectForKey(QStringLiteral("Platform"))))
        for (const kx::ns::Ref<kx::ns::Object>& element : array->objects())
            list.append(elementText(element));
    return list;
}

bool provisioningProfileObject::isCurrentMacInRestrictedList() const
{
    const kx::ns::Array* array = arrayOf(mdic->borrowObjectForKey(QStringLiteral("ProvisionedDevices")));
    if (!array)
        return false;
    for (const kx::ns::Ref<kx::ns::Object>& element : array->objects())
        if (elementText(element) == machineProvisioningUUID())
            return true;
    return false;
}

QString provisioningProfileObject::machineProvisioningUUID()
{
    {
        std::lock_guard<std::mutex> guard(machineIdLock());
        if (!machineIdCache().isEmpty())
            return machineIdCache();
    }
    kx::Shell shell;
    shell.setMode(kx::Shell::Mode::Synchronous);
    shell.setOutput(kx::Shell::Output::Merged);
    shell.execute(QStringLiteral("/usr/sbin/system_profiler"),
                  {QStringLiteral("SPHardwareDataType"), QStringLiteral("-detaillevel"), QStringLiteral("basic")});
    const QByteArray output = shell.resultBytes();
    if (shell.exitCode() != 0) {
        Tarnkit::log(QStringLiteral("provisioningProfileObject.machineProvisioningUUID error: %1 message: %2")
                         .arg(shell.exitCode())
                         .arg(QString::fromUtf8(output)));
        return {};
    }
    for (const QByteArray& label : {QByteArray("Provisioning UDID: "), QByteArray("Hardware UUID: ")}) {
        const qsizetype at = output.indexOf(label);
        if (at < 0)
            continue;
        const qsizetype start = at + label.size();
        const qsizetype end = output.indexOf('\n', start);
        const QString id = QString::fromUtf8(output.mid(start, end < 0 ? -1 : end - start)).trimmed();
        Tarnkit::log(QStringLiteral("provisioningProfileObject.machineProvisioningUUID pUUID: \"%1\" using key \"%2\".")
                         .arg(id, QString::fromUtf8(label)));
        std::lock_guard<std::mutex> guard(machineIdLock());
        machineIdCache() = id;
        return id;
    }
    return {};
}
