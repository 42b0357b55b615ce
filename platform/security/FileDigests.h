// The digests of many files at once, for a resource seal and for checking
// one. Reading and hashing every byte is most of what sealing costs, and
// the files are independent, so they are spread over the machine's cores;
// the results come back in the order asked, so what is built from them does
// not depend on which file finished first.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kx::codesign {

struct FileDigestRequest {
    QString path;
    bool sha1 = false;
    bool sha256 = false;
};

struct FileDigest {
    bool read = false;
    QString error;          // why the file could not be read
    QByteArray sha1;        // when asked
    QByteArray sha256;      // when asked
};

// One result per request, at the request's index.
QList<FileDigest> digestFiles(const QList<FileDigestRequest>& requests);

} // namespace kx::codesign
