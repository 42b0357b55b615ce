// What the names of a listing tell about its items before file has described
// them: each name as file will print it, its folder and name inside the
// bundle, its depth and the UTF-8 texts stored for them. The inventory works
// this out while file runs, so that only file's words are left to read when
// its output arrives. Private to halvaneLight.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <unordered_map>
#include <vector>

// A path as file writes it before its ":": control characters as \ooo.
QString printedPath(const QString& path);

class halvaneLightNames {
public:
    struct Item {
        QString parentPath; // below the bundle, "/" ended; the read's sub-folder first
        QString name;
        qint64 depth = 0;
        QByteArray pathUtf8;
        QByteArray parentPathUtf8;
        QByteArray nameUtf8;
    };

    // `rootLength`: the characters of a path before its part inside the
    // bundle; `subFolderPath`: what goes before that part in parentPath.
    halvaneLightNames(const QStringList& paths, int rootLength, const QString& subFolderPath);

    const QStringList& paths() const { return m_paths; }
    bool isEmpty() const { return m_paths.isEmpty(); }
    int rootLength() const { return m_rootLength; }
    const QString& subFolderPath() const { return m_subFolderPath; }

    // The index of the path that file prints as `printed` (the last of them
    // when several print alike), or -1.
    qsizetype find(QStringView printed) const;
    // The path of a line of file's output: the longest listed path that a
    // ":" follows, its index returned and the ":" placed in `colon`; -1 when
    // the line names none. `next` is the index file is expected to name next
    // (it names them in order), moved on past the path found.
    qsizetype pathOfLine(QStringView line, qsizetype& next, qsizetype& colon) const;

    const Item& item(qsizetype index) const { return m_items[std::size_t(index)]; }
    // The same for a path that is not one of the listing's.
    Item itemFor(const QString& path) const;

private:
    struct ViewHash {
        std::size_t operator()(QStringView text) const;
    };

    QStringList m_paths;
    int m_rootLength;
    QString m_subFolderPath;
    QStringList m_printed;
    std::unordered_map<QStringView, qsizetype, ViewHash> m_index;
    // Whether find() of the path's own printed name gives the path itself.
    std::vector<bool> m_foundAsItself;
    std::vector<Item> m_items;
};
