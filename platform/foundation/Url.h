// NSURL: an absolute URL; file URLs keep their path separately so that a path
// with spaces or "%" survives the trip through URL text.
#pragma once

#include "platform/foundation/Object.h"

#include <QUrl>

namespace kx::ns {

class Url : public Object {
public:
    // A file URL of an absolute path; a folder's URL ends in "/".
    static Ref<Url> fileURLWithPath(const QString& path, bool isDirectory = false);
    // Nil when the text is not a valid URL.
    static Ref<Url> URLWithString(const QString& text);

    QString absoluteString() const { return QString::fromUtf8(m_url.toEncoded()); }
    bool isFileURL() const { return m_url.isLocalFile(); }
    // The decoded path, without the trailing "/" of a folder URL.
    QString path() const;
    const QUrl& url() const { return m_url; }

    bool isEqual(const Object* other) const override;
    QString description() const override { return absoluteString(); }

private:
    Url(QUrl url) : Object(Class::NSURL()), m_url(std::move(url)) {}
    QUrl m_url;
};

} // namespace kx::ns
