/*
 * Builds error objects and their readable texts. The factories all end in the constructor, and
 * those given a description store it in the user information, where localizedDescription later
 * looks it up.
 */
#include "platform/foundation/Error.h"

#include "platform/core/CLocale.h"
#include "platform/foundation/String.h"

#include <QFileInfo>

#include <cstring>

namespace kx::ns {

// A nil userInfo becomes an empty dictionary, so localizedDescription can use m_userInfo without a
// nil check.
Error::Error(QString domain, std::int64_t code, Ref<Dictionary> userInfo)
    : Object(Class::NSError()), m_domain(std::move(domain)), m_code(code),
      m_userInfo(userInfo ? userInfo : Dictionary::make())
{
}

Ref<Error> Error::make(const QString& domain, std::int64_t code, const Ref<Dictionary>& userInfo)
{
    return Ref<Error>::adopt(new Error(domain, code, userInfo));
}

Ref<Error> Error::make(const QString& domain, std::int64_t code, const QString& description)
{
    return make(domain, code, Dictionary::make({{kLocalizedDescriptionKey, String::make(description)}}));
}

Ref<Error> Error::noSuchFile(const QString& path)
{
    // Only the last path component is shown: "/tmp/a.plist" gives "a.plist". A path ending in a
    // slash has an empty file name and gets the nameless text.
    return make(kCocoaErrorDomain, kFileReadNoSuchFileError, noSuchFileDescription(QFileInfo(path).fileName()));
}

QString Error::noSuchFileDescription(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("The file couldn\u2019t be opened because it doesn\u2019t exist.");
    return QStringLiteral("The file \u201C%1\u201D couldn\u2019t be opened because there is no such file.").arg(name);
}

Ref<Error> Error::posix(int errorNumber)
{
    return make(kPOSIXErrorDomain, errorNumber,
                QStringLiteral("The operation couldn\u2019t be completed. %1").arg(kx::systemErrorText(errorNumber)));
}

QString Error::localizedDescription() const
{
    // An entry that is not a string counts as missing, and the text is then built from domain and
    // code: domain X with code 4 ends in "(X error 4.)".
    if (const auto* text = dynamic_cast<const String*>(m_userInfo->borrowObjectForKey(kLocalizedDescriptionKey)))
        return text->value();
    return QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)").arg(m_domain).arg(m_code);
}

QString Error::description() const
{
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(m_domain).arg(m_code).arg(localizedDescription());
}

} // namespace kx::ns
