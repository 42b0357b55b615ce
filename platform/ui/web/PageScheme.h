// Pages handed to a view as text go in through setHtml's data URL, which
// Chromium caps at 2 MB. Larger ones are served by this scheme instead: the
// page at an address whose path is its base file's, and every other address
// of that page's host from the file of the same path, as far as the view's
// read access allows, so relative references work as they do on a file page.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace kx::ui::web {

class ReadAccess;

class PageScheme : public QWebEngineUrlSchemeHandler {
public:
    static QByteArray schemeName();
    // Declares the scheme to the web engine; before any of its classes is made.
    static void registerScheme();

    explicit PageScheme(QObject* parent = nullptr);

    // Serves a page under a host of its own; answers its address. Files are
    // read as `access` allows at the time of each request.
    QUrl addPage(const QByteArray& html, const QString& basePath, ReadAccess* access);
    // Forgets a page (and its host) served earlier.
    void removePage(const QUrl& address);

    // The file address an address of this scheme stands for; others unchanged.
    static QUrl fileUrlOf(const QUrl& address);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    struct Page {
        QByteArray html;
        QString basePath;
        QPointer<ReadAccess> access;
    };
    QHash<QString, Page> m_pages; // by host
    quint64 m_next = 1;
};

} // namespace kx::ui::web
