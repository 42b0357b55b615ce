// The help index that hiutil writes and lists: every .html/.htm page under a
// folder with its title and its named anchors (<a name="…">). Stored as an XML
// property list of our own layout: {"pages": [{"path", "title", "anchors"}]},
// paths relative to the indexed folder, in sorted order.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kx::tools::hiutil {

struct IndexedPage {
    QString path;  // relative to the indexed folder, "/"-separated
    QString title;
    QStringList anchors;
};

// The page's title and anchors from its HTML text.
IndexedPage readPage(const QString& relativePath, const QByteArray& html);
// Every page under `folder`, sorted by path.
QList<IndexedPage> indexFolder(const QString& folder);

// False with `error` set when the file cannot be written.
bool writeIndex(const QList<IndexedPage>& pages, const QString& file, QString& error);
// Nothing when the file is no index of ours.
std::optional<QList<IndexedPage>> readIndex(const QString& file);

} // namespace kx::tools::hiutil
