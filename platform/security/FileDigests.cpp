#include "platform/security/FileDigests.h"

#include "platform/security/CodeSignatureDigest.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentMap>

#include <exception>
#include <numeric>
#include <vector>

namespace kx::codesign {

namespace {

FileDigest digestFile(const FileDigestRequest& request)
{
    FileDigest result;
    QFile file(request.path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    // A worker must not throw into the pool; a digest that cannot be made
    // fails this file as unreadable instead.
    try {
        if (request.sha1)
            result.sha1 = sha1(bytes);
        if (request.sha256)
            result.sha256 = sha256(bytes);
    } catch (const std::exception& error) {
        result.error = QString::fromLocal8Bit(error.what());
        return result;
    }
    result.read = true;
    return result;
}

} // namespace

QList<FileDigest> digestFiles(const QList<FileDigestRequest>& requests)
{
    QList<FileDigest> results(requests.size());
    if (requests.size() < 2) {
        for (qsizetype i = 0; i < requests.size(); ++i)
            results[i] = digestFile(requests[i]);
        return results;
    }
    std::vector<qsizetype> indices(size_t(requests.size()));
    std::iota(indices.begin(), indices.end(), qsizetype(0));
    // Each index writes only its own slot, so the results need no lock.
    FileDigest* slots = results.data();
    const FileDigestRequest* asked = requests.constData();
    QtConcurrent::blockingMap(indices, [slots, asked](qsizetype index) { slots[index] = digestFile(asked[index]); });
    return results;
}

} // namespace kx::codesign
