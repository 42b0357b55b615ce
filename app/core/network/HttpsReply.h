// The answer to a GET or HEAD, read over TLS by the program itself rather
// than by the framework's HTTP stack: the framework keeps every byte before
// the body until the block ends, so a server that never ends it would cost
// all the memory there is. Here the block is bounded (HttpsNetwork.h); the
// rest is HTTP/1.1 as the framework speaks it to us: one request per
// connection, bodies by length, in chunks or up to the close, redirects
// followed as the request's policy allows, the request's transfer time-out.
#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace HttpsNetwork {

QNetworkReply* newBoundedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent);

} // namespace HttpsNetwork
