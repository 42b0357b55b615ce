/*
 * Serves HTML held in memory, and the local files it refers to, to the web engine. addPage stores
 * a page under a new host, and requestStarted finds it again by that host, answering with the
 * stored text or with a file that the page's ReadAccess allows. After removePage, requests to that
 * host fail as not found.
 */
#include "platform/ui/web/PageScheme.h"

#include "platform/ui/web/ReadAccess.h"

#include <QBuffer>
#include <QFile>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace kx::ui::web {

QByteArray PageScheme::schemeName()
{
    return QByteArrayLiteral("kx-page");
}

void PageScheme::registerScheme()
{
    // An unknown name yields a scheme with an empty name, so equal names mean that an earlier call
    // has registered it.
    if (QWebEngineUrlScheme::schemeByName(schemeName()).name() == schemeName())
        return;
    QWebEngineUrlScheme scheme(schemeName());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Local like a file page: it may show local files, and it is no web origin.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
                    | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

PageScheme::PageScheme(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

QUrl PageScheme::addPage(const QByteArray& html, const QString& basePath, ReadAccess* access)
{
    // The counter only grows, so a removed page's host is not given out again: page1, then page2.
    const QString host = QStringLiteral("page%1").arg(m_next++);
    m_pages.insert(host, Page{html, basePath, access});
    QUrl address;
    address.setScheme(QString::fromLatin1(schemeName()));
    address.setHost(host);
    // The path must start with a slash: a URL with a host and a relative path is invalid.
    address.setPath(basePath);
    return address;
}

void PageScheme::removePage(const QUrl& address)
{
    if (address.scheme() == QLatin1String(schemeName()))
        m_pages.remove(address.host());
}

QUrl PageScheme::fileUrlOf(const QUrl& address)
{
    if (address.scheme() != QLatin1String(schemeName()))
        return address;
    // fromLocalFile takes a bare path, so the fragment and query are carried over separately.
    QUrl file = QUrl::fromLocalFile(address.path());
    file.setFragment(address.fragment());
    file.setQuery(address.query());
    return file;
}

void PageScheme::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl address = job->requestUrl();
    const auto page = m_pages.constFind(address.host());
    if (page == m_pages.constEnd()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Owned by the job, so it lasts while the engine reads it and also goes after the failing
    // returns below.
    auto* body = new QBuffer(job);
    QByteArray type;
    // The stored text wins over a file of the same path, which need not exist and is not checked.
    if (address.path() == page->basePath) {
        body->setData(page->html);
        type = QByteArrayLiteral("text/html");
    } else {
        const QString path = address.path();
        // The pointer turns null when the ReadAccess is destroyed; from then on only the page's
        // own text is served.
        if (!page->access || !page->access->allows(path)) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        body->setData(file.readAll());
        type = QMimeDatabase().mimeTypeForFile(path).name().toLatin1();
    }
    // Opened after filling, since setData does nothing on an open buffer.
    body->open(QIODevice::ReadOnly);
    job->reply(type, body);
}

} // namespace kx::ui::web
