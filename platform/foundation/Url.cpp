#include "platform/foundation/Url.h"

#include <QDir>

namespace kx::ns {

Ref<Url> Url::fileURLWithPath(const QString& path, bool isDirectory)
{
    QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    if (isDirectory && !absolute.endsWith(u'/'))
        absolute += u'/';
    return Ref<Url>::adopt(new Url(QUrl::fromLocalFile(absolute)));
}

Ref<Url> Url::URLWithString(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return nullptr;
    return Ref<Url>::adopt(new Url(url));
}

QString Url::path() const
{
    QString result = m_url.isLocalFile() ? m_url.toLocalFile() : m_url.path(QUrl::FullyDecoded);
    if (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result;
}

bool Url::isEqual(const Object* other) const
{
    const auto* url = dynamic_cast<const Url*>(other);
    return url && url->m_url == m_url;
}

} // namespace kx::ns
