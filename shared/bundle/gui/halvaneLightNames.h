// What the names of a listing tell about its items before file has described
// them: each name as file will print it, its folder and name inside the
// bundle, its depth and the UTF-8 texts stored for them. The inventory works
// this out while file runs, so that only file's words are left to read when
// its output arrives; halvaneLightLines then splits that output into the
// items it names. Private to halvaneLight.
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

// file's output, line by line: each line that starts with "/" names an item.
// file names the paths it was handed; the longest of them that a ":"
// follows is the name, so a name that holds ":" keeps its row. A line that
// names none of them is taken up to its first ":".
class halvaneLightLines {
public:
    struct Line {
        // The listing's path the line names (its index in names.paths()), or -1.
        qsizetype index = -1;
        // That path, or the line's text before its first ":" (the whole line without one).
        QString path;
        // file's words after the ":", without the white space around them;
        // empty when the line has no ":".
        QString info;
    };

    // Both must outlive the reader.
    halvaneLightLines(const QString& output, const halvaneLightNames& names);
    // The next line that names an item; false at the end of the output.
    bool next(Line& line);

private:
    QStringView m_text;
    const halvaneLightNames& m_names;
    qsizetype m_at = 0;
    qsizetype m_next = 0;
};
