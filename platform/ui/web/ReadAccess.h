// Which local files a page may read. Chromium lets a page loaded from a file
// read any other file; the platform's view lets it read only under the folder
// it was granted. One instance per view watches every request the view's page
// makes and blocks the file requests outside that folder. Paths are compared
// in canonical form, so neither ".." nor a symbolic link leads outside.
#pragma once

#include <QMutex>
#include <QString>
#include <QWebEngineUrlRequestInterceptor>

namespace kx::ui::web {

class ReadAccess : public QWebEngineUrlRequestInterceptor {
public:
    explicit ReadAccess(QObject* parent = nullptr);

    // The folder the page may read under (any path form; made canonical).
    // Empty: no folder was granted, and file requests are not limited.
    void grant(const QString& folder);
    QString grantedFolder() const;

    // Whether the page may read the file at that absolute path now.
    bool allows(const QString& path) const;

    // The canonical form of a path that may not exist yet: its nearest
    // existing ancestor made canonical, with the rest appended.
    static QString canonicalPath(const QString& path);
    // Whether a canonical path is the folder itself or lies under it.
    static bool isInside(const QString& canonicalFile, const QString& canonicalFolder);

    // Local only: besides the file rule, every request but files, the view's
    // own page scheme and inline data (data:, blob:) is blocked, so a page
    // loads nothing from the network.
    void setLocalOnly(bool localOnly);
    bool localOnly() const;
    // Whether a request for the address goes ahead under the current rules.
    bool allowsRequest(const QUrl& url) const;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    // Chromium may ask from its own thread.
    mutable QMutex m_lock;
    QString m_folder;
    bool m_localOnly = false;
};

} // namespace kx::ui::web
